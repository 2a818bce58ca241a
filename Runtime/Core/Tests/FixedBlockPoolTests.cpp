#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <set>

TEST(FixedBlockPool, SizesAreRaisedAndRounded)
{
    struct Case
    {
        uint32_t blockSize, bubbleSize;
        uint32_t expectedBlock, expectedBubble, expectedPerBubble;
    };
    const Case cases[] = {
        {20, 32768, 20, 32768, 1638},
        {2, 4096, 4, 4096, 1024},
        {16, 5000, 16, 8192, 512},
        // A block larger than the bubble raises the bubble to hold one.
        {20000, 4096, 20000, 20480, 1},
    };
    for (const Case& c : cases)
    {
        FixedBlockPool pool(kLabelManager, "Test", c.blockSize, c.bubbleSize, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedPerBubble);
    }
}

TEST(FixedBlockPool, BlocksAreDistinctAndABubbleIsAddedWhenTheFreeListRunsOut)
{
    CountingAllocator counter;
    FixedBlockPool pool(counter.Label(), "Test", 20, 32768, 16);
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    std::set<char*> blocks;
    for (int i = 0; i < 1638; ++i)
        blocks.insert(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(blocks.size(), 1638u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_EQ(*blocks.rbegin() - *blocks.begin(), 1637 * 20);

    char* next = static_cast<char*>(pool.Allocate(20));
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(blocks.count(next), 0u);

    // A returned block is the next one handed out.
    pool.Deallocate(*blocks.begin());
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), *blocks.begin());

    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_EQ(counter.LiveBlocks(), 0u);
}

TEST(FixedBlockPool, OversizedRequestsAndMissingMemoryGiveNull)
{
    CountingAllocator counter;
    FixedBlockPool pool(counter.Label(), "Test", 20, 4096, 16);
    {
        CoreLogCapture capture;
        EXPECT_EQ(pool.Allocate(21), nullptr);
        EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 21, blocksize: 20"));
    }
    EXPECT_EQ(counter.Requests(), 0u);

    counter.refuse = true;
    {
        CoreLogCapture capture;
        EXPECT_EQ(pool.Allocate(), nullptr);
        EXPECT_TRUE(capture.Contains("out of memory!"));
    }
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    counter.refuse = false;
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(FixedBlockPool, ReserveAddsBubblesWhateverTheGrowFlag)
{
    CountingAllocator counter;
    FixedBlockPool pool(counter.Label(), "Test", 20, 32768, 16);
    // One bubble's blocks hold 1,638 x 20 = 32,760 bytes.
    EXPECT_TRUE(pool.Reserve(0));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_TRUE(pool.Reserve(32760));
    EXPECT_EQ(pool.GetBubbleCount(), 3u);

    pool.SetGrowAllowed(false);
    EXPECT_FALSE(pool.Reserve(100));
    EXPECT_EQ(pool.GetBubbleCount(), 4u);
    EXPECT_FALSE(pool.IsGrowAllowed());
    pool.GrowIfAllowed();
    EXPECT_EQ(pool.GetBubbleCount(), 4u);

    // Without growth the pool gives out what it holds, then null.
    for (int i = 0; i < 4 * 1638; ++i)
        ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.SetGrowAllowed(true);
    pool.GrowIfAllowed();
    EXPECT_EQ(pool.GetBubbleCount(), 5u);
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(FixedBlockPool, TheProcessWideListFreesRegisteredPoolsAtCleanup)
{
    CountingAllocator counter;
    InitializeFixedBlockPoolList(nullptr);
    for (int i = 0; i < 3; ++i)
    {
        FixedBlockPool* pool = VELTO_NEW(FixedBlockPool, kLabelPoolAlloc)(counter.Label(), "Test", 32, 4096, 16);
        ASSERT_NE(pool, nullptr);
        ASSERT_NE(pool->Allocate(), nullptr);
        ASSERT_TRUE(RegisterFixedBlockPool(pool));
    }
    EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), 3u);
    // Each pool holds a bubble and its bubble array.
    EXPECT_EQ(counter.LiveBlocks(), 6u);
    CleanupFixedBlockPoolList(nullptr);
    EXPECT_EQ(counter.LiveBlocks(), 0u);
    EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), 0u);
}
