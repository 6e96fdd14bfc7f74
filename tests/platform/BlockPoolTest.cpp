#include "platform/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using Platform::BlockPool::Allocate;
using Platform::BlockPool::FreeBlocks;
using Platform::BlockPool::Release;

namespace
{

// Drains the free list serving `bytes`, so a test sees only its own blocks.
void Drain(size_t bytes)
{
    std::vector<void*> taken;
    while (FreeBlocks(bytes) > 0)
    {
        taken.push_back(Allocate(bytes));
    }
    for (void* block : taken)
    {
        ::operator delete(block);
    }
}

} // namespace

TEST(BlockPoolTest, AReleasedBlockServesOnlyRequestsItCanHold)
{
    struct Case
    {
        size_t released;
        size_t requested;
        bool reused;
    };
    const Case cases[] = {
        {24, 24, true},   // the same size
        {17, 32, true},   // the same class of 16 bytes
        {32, 33, false},  // one byte more: the next class
        {48, 40, true},
        {48, 16, false},  // a smaller class keeps its own blocks
        {512, 512, true}, // the largest pooled class
    };
    for (const Case& c : cases)
    {
        Drain(c.released);
        Drain(c.requested);
        void* block = Allocate(c.released);
        std::memset(block, 0xAB, c.released);
        Release(block, c.released);
        void* next = Allocate(c.requested);
        EXPECT_EQ(next == block, c.reused) << c.released << " then " << c.requested;
        // The block handed out holds the whole request.
        std::memset(next, 0xCD, c.requested);
        Release(next, c.requested);
        if (next != block)
        {
            Drain(c.released);
        }
    }
}

TEST(BlockPoolTest, BlocksInUseAreNeverHandedOutTwiceAndStayAligned)
{
    constexpr size_t BYTES = 80;
    Drain(BYTES);
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i)
    {
        blocks.push_back(Allocate(BYTES));
    }
    // Every other block goes back and is taken again: still 64 distinct, non-overlapping blocks.
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        Release(blocks[i], BYTES);
    }
    EXPECT_EQ(FreeBlocks(BYTES), 32u);
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        blocks[i] = Allocate(BYTES);
    }
    EXPECT_EQ(FreeBlocks(BYTES), 0u);
    std::set<uintptr_t> starts;
    for (void* block : blocks)
    {
        const auto at = reinterpret_cast<uintptr_t>(block);
        EXPECT_EQ(at % alignof(std::max_align_t), 0u);
        starts.insert(at);
    }
    ASSERT_EQ(starts.size(), blocks.size());
    for (auto it = starts.begin(); std::next(it) != starts.end(); ++it)
    {
        EXPECT_GE(*std::next(it) - *it, BYTES);
    }
    for (void* block : blocks)
    {
        Release(block, BYTES);
    }
    Drain(BYTES);
}

TEST(BlockPoolTest, LargeRequestsAndTheCapBypassTheLists)
{
    constexpr size_t LARGE = Platform::BlockPool::MAX_BLOCK + 1;
    void* large = Allocate(LARGE);
    std::memset(large, 0, LARGE);
    Release(large, LARGE);
    EXPECT_EQ(FreeBlocks(LARGE), 0u);

    // A list keeps no more than its share of memory: the rest goes back to the system.
    constexpr size_t BYTES = Platform::BlockPool::MAX_BLOCK;
    const size_t cap = Platform::BlockPool::MAX_FREE_BYTES / BYTES;
    Drain(BYTES);
    std::vector<void*> blocks;
    for (size_t i = 0; i < cap + 10; ++i)
    {
        blocks.push_back(Allocate(BYTES));
    }
    for (void* block : blocks)
    {
        Release(block, BYTES);
    }
    EXPECT_EQ(FreeBlocks(BYTES), cap);
    Drain(BYTES);
}
