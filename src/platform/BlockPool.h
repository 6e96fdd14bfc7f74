#pragma once

#include <cstddef>
#include <new>

namespace Platform
{

// Recycled memory for the scene's objects and components, which come and go by the thousand
// each time a level is cleared and built again: a block released goes onto a free list of its
// size class and is handed out again by the next request of that class, without the general
// allocator's bookkeeping. Only memory is recycled: every object built in a block is constructed
// afresh.
//
// Requests are rounded up to size classes of GRANULE bytes up to MAX_BLOCK; larger or
// over-aligned requests go straight to operator new. Each thread keeps its own free lists
// (a block may be released on another thread than the one it came from); a list keeps at most
// MAX_FREE_BYTES, the rest goes back to operator delete. Under AddressSanitizer a block on a
// free list is poisoned, so a use after release is still reported.
namespace BlockPool
{
inline constexpr size_t GRANULE = 16;
inline constexpr size_t MAX_BLOCK = 512;
inline constexpr size_t MAX_FREE_BYTES = size_t{4} << 20;

// A block of at least `bytes` bytes, aligned for any fundamental type. Throws std::bad_alloc.
void* Allocate(size_t bytes);
// Gives back a block of Allocate(bytes) (the same `bytes`). Null is ignored.
void Release(void* block, size_t bytes) noexcept;
// Blocks on this thread's free list of the class serving `bytes` (tests and diagnostics).
size_t FreeBlocks(size_t bytes);
} // namespace BlockPool

// A stateless allocator over BlockPool, for std::allocate_shared and the containers of the scene.
template <class T>
class PoolAllocator
{
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if constexpr (alignof(T) > alignof(std::max_align_t))
        {
            return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{alignof(T)}));
        }
        else
        {
            return static_cast<T*>(BlockPool::Allocate(count * sizeof(T)));
        }
    }

    void deallocate(T* block, size_t count) noexcept
    {
        if constexpr (alignof(T) > alignof(std::max_align_t))
        {
            ::operator delete(block, std::align_val_t{alignof(T)});
        }
        else
        {
            BlockPool::Release(block, count * sizeof(T));
        }
    }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace Platform
