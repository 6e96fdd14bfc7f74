#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// The memory of one parsed JSON document. Its strings, lists and tables are carved out of a few
// large blocks, and the whole document goes at once when the last value that refers into it
// goes: one count covers the document, and the values inside it hold no count of their own.
//
// A document never changes once it is built: JsonValue copies a list or table out of it before
// the first write (copy-on-write), so any number of threads may read one document at once.
// A value copied out of a document keeps the whole document alive.
class JsonArena
{
public:
    // A document parsed from `textSize` bytes of text (the first block is sized from it), held
    // once by its creator.
    static JsonArena* Create(size_t textSize);

    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;

    void Retain() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
        }
    }

    // The length of the text the document was read from, and the storage of its top value
    // (null until it is complete).
    size_t TextSize() const noexcept { return m_textSize; }
    const void* Top() const noexcept { return m_top; }
    void SetTop(const void* top) noexcept { m_top = top; }

    // `bytes` of memory aligned for any JSON value, valid as long as the document.
    void* Allocate(size_t bytes)
    {
        bytes = (bytes + (ALIGNMENT - 1)) & ~(ALIGNMENT - 1);
        if (static_cast<size_t>(m_limit - m_cursor) >= bytes)
        {
            void* result = m_cursor;
            m_cursor += bytes;
            return result;
        }
        return AllocateSlow(bytes);
    }

    // Makes `text`, an empty string inside the document, a copy of `characters`, which are
    // too many to fit inside the string object itself (OutsideBytes is not 0): they go to
    // `storage`, OutsideBytes(characters.size()) bytes of the document, so that they go with
    // it. Such a string is read and copied like any other, and never changed or destroyed one
    // by one (a document never changes). Where the standard library's string cannot point
    // into other memory, the characters go to the heap and the document destroys the string
    // when it goes.
    void PlaceLongString(std::string& text, std::string_view characters, char* storage);
    // The bytes PlaceLongString needs for `length` characters besides the string object; 0
    // for characters that fit inside it.
    static size_t OutsideBytes(size_t length) noexcept { return length > INLINE_CHARACTERS ? length + 1 : 0; }

    // While a Filling lives, the lists and tables that are made on its thread take their
    // storage from the document (JsonStorage::Allocate). Only the JSON reader fills documents,
    // and only for the containers it places into them, which are never changed or destroyed
    // one by one afterwards.
    class Filling
    {
    public:
        explicit Filling(JsonArena& arena) noexcept : m_previous(s_filling) { s_filling = &arena; }
        ~Filling() { s_filling = m_previous; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        JsonArena* m_previous;
    };
    // The document being filled on this thread, or null.
    static JsonArena* BeingFilled() noexcept { return s_filling; }

    // Full-size blocks stay below the size from which the C library maps memory afresh for
    // each request, and the blocks of documents that went are kept for the next documents of
    // the same thread (up to a limit), so that parsing does not fault pages in again and again.
    static constexpr size_t BLOCK_SIZE = (64u << 10) - 2 * sizeof(void*);

private:
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
    // Characters a string object holds without storage of its own (the standard library's
    // short-string buffer).
    static constexpr size_t INLINE_CHARACTERS = 15;
#else
    // Every string goes through PlaceLongString, which keeps track of those on the heap.
    static constexpr size_t INLINE_CHARACTERS = 0;
#endif
    // Enough for every value kind (64-bit numbers and pointers).
    static constexpr size_t ALIGNMENT = 8;
    static constexpr size_t SMALLEST_BLOCK = 512;
    static constexpr size_t LARGEST_BLOCK = BLOCK_SIZE;

    struct Block
    {
        Block* next;
        size_t size;
    };

    JsonArena(size_t textSize, size_t firstBlock) : m_nextBlock(firstBlock), m_textSize(textSize) {}
    ~JsonArena();

    void* AllocateSlow(size_t bytes);
    // A string whose characters are on the heap: the document destroys it when it goes.
    void Adopt(std::string& text);
    static Block* NewBlock(size_t bytes);

    std::atomic<uint32_t> m_refs{1};
    char* m_cursor = nullptr;
    char* m_limit = nullptr;
    size_t m_nextBlock;
    size_t m_textSize;
    const void* m_top = nullptr;
    Block* m_blocks = nullptr;
    std::vector<std::string*> m_adopted;

    static inline thread_local JsonArena* s_filling = nullptr;
};

inline void JsonArena::PlaceLongString(std::string& text, std::string_view characters, char* storage)
{
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
    // The string of this library is its characters' address, its length and its capacity, in
    // that order, the characters being outside it once there are more than fit in its buffer.
    // Such a string, pointing into the document, reads and copies as usual; it would hand the
    // memory to the heap only when changed or destroyed, which a document's strings never are.
    static_assert(sizeof(std::string) == 4 * sizeof(void*));
    std::memcpy(storage, characters.data(), characters.size());
    storage[characters.size()] = '\0';
    struct Layout
    {
        char* data;
        size_t length;
        size_t capacity;
    };
    const Layout layout{storage, characters.size(), characters.size()};
    std::memcpy(static_cast<void*>(&text), &layout, sizeof(layout));
#else
    (void)storage;
    text.assign(characters.data(), characters.size());
    if (text.capacity() > std::string().capacity())
    {
        Adopt(text);
    }
#endif
}

// Storage of the containers inside JSON values: from the document being filled on this thread,
// otherwise from the heap. Memory from a document is never handed back one piece at a time.
namespace JsonStorage
{

inline void* Allocate(size_t bytes)
{
    if (JsonArena* arena = JsonArena::BeingFilled())
    {
        return arena->Allocate(bytes);
    }
    return ::operator new(bytes);
}

inline void Deallocate(void* memory, size_t /*bytes*/) noexcept
{
    ::operator delete(memory);
}

template <class T>
struct Allocator
{
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }

    [[nodiscard]] T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(PTRDIFF_MAX) / sizeof(T))
        {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept { Deallocate(memory, count * sizeof(T)); }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace JsonStorage
