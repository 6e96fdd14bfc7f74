#include "core/JsonArena.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{

// Full-size blocks of documents that went, kept for the next documents parsed on the same
// thread: a large document freed at once is otherwise handed back to the system, and the next
// one faults all its pages in again. Bounded, and freed when the thread ends. Under the address
// sanitizer a kept block is marked unaddressable, so that a value read after its document went
// is still caught.
struct BlockCache
{
    static constexpr size_t LIMIT = 32u << 20;
    // A block with its header.
    static constexpr size_t SIZE = JsonArena::BLOCK_SIZE + 2 * sizeof(void*);

    struct Free
    {
        Free* next;
    };
    Free* blocks = nullptr;
    size_t bytes = 0;

    void* Take()
    {
        Free* block = blocks;
        if (block != nullptr)
        {
            blocks = block->next;
            bytes -= SIZE;
            ASAN_UNPOISON_MEMORY_REGION(block, SIZE);
        }
        return block;
    }
    // Keeps the block, or answers false when the cache is full.
    bool Give(void* block) noexcept
    {
        if (bytes + SIZE > LIMIT)
        {
            return false;
        }
        blocks = new (block) Free{blocks};
        bytes += SIZE;
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(Free), SIZE - sizeof(Free));
        return true;
    }

    ~BlockCache()
    {
        while (blocks != nullptr)
        {
            Free* next = blocks->next;
            ASAN_UNPOISON_MEMORY_REGION(blocks, SIZE);
            std::free(blocks);
            blocks = next;
        }
    }
};

thread_local BlockCache t_blockCache;

} // namespace

JsonArena* JsonArena::Create(size_t textSize)
{
    // A parsed document takes a few times its text in values; start near that so that small
    // documents need one block and large ones go to full-size blocks soon.
    const size_t guess = textSize > LARGEST_BLOCK ? LARGEST_BLOCK : textSize * 4;
    return new JsonArena(textSize, std::clamp(guess, SMALLEST_BLOCK, LARGEST_BLOCK));
}

JsonArena::~JsonArena()
{
    for (std::string* text : m_adopted)
    {
        std::destroy_at(text);
    }
    BlockCache& cache = t_blockCache;
    while (m_blocks != nullptr)
    {
        Block* next = m_blocks->next;
        if (m_blocks->size != LARGEST_BLOCK || !cache.Give(m_blocks))
        {
            std::free(m_blocks);
        }
        m_blocks = next;
    }
}

void JsonArena::Adopt(std::string& text)
{
    m_adopted.push_back(&text);
}

JsonArena::Block* JsonArena::NewBlock(size_t bytes)
{
    void* memory = bytes == LARGEST_BLOCK ? t_blockCache.Take() : nullptr;
    if (memory == nullptr)
    {
        memory = std::malloc(sizeof(Block) + bytes);
    }
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return new (memory) Block{nullptr, bytes};
}

void* JsonArena::AllocateSlow(size_t bytes)
{
    if (bytes > m_nextBlock / 2)
    {
        // A large piece (a long list or a big table) gets a block of its own; the current
        // block stays the one that small pieces come from.
        Block* block = NewBlock(bytes);
        if (m_blocks != nullptr)
        {
            block->next = m_blocks->next;
            m_blocks->next = block;
        }
        else
        {
            m_blocks = block;
        }
        return block + 1;
    }
    Block* block = NewBlock(m_nextBlock);
    block->next = m_blocks;
    m_blocks = block;
    m_cursor = reinterpret_cast<char*>(block + 1);
    m_limit = m_cursor + m_nextBlock;
    m_nextBlock = std::min(m_nextBlock * 2, LARGEST_BLOCK);
    void* result = m_cursor;
    m_cursor += bytes;
    return result;
}
