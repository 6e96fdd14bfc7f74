#include "platform/BlockPool.h"

#include <array>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define ZORBLIT_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORBLIT_POOL_ASAN 1
#endif
#endif

#if defined(ZORBLIT_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define POOL_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define POOL_POISON(block, bytes) ((void)(block), (void)(bytes))
#define POOL_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace Platform::BlockPool
{

namespace
{

constexpr size_t CLASS_COUNT = MAX_BLOCK / GRANULE;

// A released block holds the link to the next one in its first bytes.
struct FreeBlock
{
    FreeBlock* next;
};

struct FreeList
{
    FreeBlock* head = nullptr;
    size_t count = 0;
};

// Trivially destructible, so that the lists stay usable during the thread's (or the process's)
// teardown; Drain gives their blocks back when the thread ends, and whatever is released after
// that goes straight back to operator delete.
thread_local std::array<FreeList, CLASS_COUNT> t_lists{};
thread_local bool t_drained = false;

struct Drain
{
    ~Drain()
    {
        t_drained = true;
        for (size_t index = 0; index < CLASS_COUNT; ++index)
        {
            FreeList& list = t_lists[index];
            while (list.head != nullptr)
            {
                FreeBlock* block = list.head;
                POOL_UNPOISON(block, (index + 1) * GRANULE);
                list.head = block->next;
                ::operator delete(block);
            }
            list.count = 0;
        }
    }
};
// Made on a thread's first kept block, so that its lists are drained when the thread ends.
thread_local Drain t_drain;

// The class of a request of `bytes` (0 for 1..GRANULE bytes); CLASS_COUNT when it is too large.
size_t ClassOf(size_t bytes)
{
    if (bytes == 0 || bytes > MAX_BLOCK)
    {
        return CLASS_COUNT;
    }
    return (bytes - 1) / GRANULE;
}

size_t ClassBytes(size_t index)
{
    return (index + 1) * GRANULE;
}

} // namespace

void* Allocate(size_t bytes)
{
    const size_t index = ClassOf(bytes);
    if (index == CLASS_COUNT)
    {
        return ::operator new(bytes == 0 ? 1 : bytes);
    }
    FreeList& list = t_lists[index];
    if (list.head == nullptr)
    {
        return ::operator new(ClassBytes(index));
    }
    FreeBlock* block = list.head;
    POOL_UNPOISON(block, ClassBytes(index));
    list.head = block->next;
    --list.count;
    return block;
}

void Release(void* block, size_t bytes) noexcept
{
    if (block == nullptr)
    {
        return;
    }
    const size_t index = ClassOf(bytes);
    if (index == CLASS_COUNT)
    {
        ::operator delete(block);
        return;
    }
    FreeList& list = t_lists[index];
    const size_t classBytes = ClassBytes(index);
    if (t_drained || (list.count + 1) * classBytes > MAX_FREE_BYTES)
    {
        ::operator delete(block);
        return;
    }
    (void)&t_drain;
    list.head = new (block) FreeBlock{list.head};
    ++list.count;
    POOL_POISON(block, classBytes);
}

size_t FreeBlocks(size_t bytes)
{
    const size_t index = ClassOf(bytes);
    return index == CLASS_COUNT ? 0 : t_lists[index].count;
}

} // namespace Platform::BlockPool
