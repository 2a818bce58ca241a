#include "Runtime/Core/Containers/TaggedIndexAllocator.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(TaggedIndexAllocator, HandlesCarryATagThatMovesOnWithReuse)
{
    TaggedIndexAllocator allocator(kLabelDefault);
    EXPECT_EQ(allocator.GetSlotCount(), 1u);
    EXPECT_EQ(allocator.GetFreeHead(), 1u);
    EXPECT_EQ(allocator.AllocateHandle(), 0x01000001u);
    EXPECT_EQ(allocator.AllocateHandle(), 0x01000002u);

    allocator.Free(1);
    EXPECT_FALSE(allocator.IsValid(0x01000001));
    EXPECT_EQ(allocator.AllocateHandle(), 0x02000001u);
    EXPECT_FALSE(allocator.IsValid(0x01000001));
    EXPECT_TRUE(allocator.IsValid(0x02000001));
    EXPECT_TRUE(allocator.IsValid(0x01000002));

    // Allocate hides the tag from its callers.
    allocator.FreeHandle(0x02000001);
    EXPECT_EQ(allocator.Allocate(), 1u);
    EXPECT_TRUE(allocator.IsValid(0x03000001));
}

TEST(TaggedIndexAllocator, TheTagWrapsAfter256Uses)
{
    TaggedIndexAllocator allocator(kLabelDefault);
    uint32_t handle = 0;
    for (int use = 1; use <= 256; ++use)
    {
        handle = allocator.AllocateHandle();
        ASSERT_EQ(handle & 0xFFFFFF, 1u);
        if (use < 256)
            allocator.FreeHandle(handle);
    }
    EXPECT_EQ(handle, 0x00000001u);
    EXPECT_TRUE(allocator.IsValid(0x00000001));
    EXPECT_EQ(allocator.GetSlotCount(), 2u);
}

TEST(TaggedIndexAllocator, FreeAllChainsFromTheHighestIndexDown)
{
    TaggedIndexAllocator allocator(kLabelDefault);
    uint32_t handles[3];
    for (uint32_t& handle : handles)
        handle = allocator.AllocateHandle();
    allocator.FreeAll();
    EXPECT_EQ(allocator.GetFreeHead(), 3u);
    for (uint32_t handle : handles)
        EXPECT_FALSE(allocator.IsValid(handle));
    EXPECT_EQ(allocator.Allocate(), 3u);
    EXPECT_EQ(allocator.Allocate(), 2u);
    EXPECT_EQ(allocator.Allocate(), 1u);
    EXPECT_EQ(allocator.Allocate(), 4u);
}

TEST(TaggedIndexAllocator, BadHandlesAndFreesAreRefused)
{
    TaggedIndexAllocator allocator(kLabelDefault);
    uint32_t first = allocator.AllocateHandle();
    allocator.AllocateHandle();

    // Handle 0 and indices beyond the slots are never valid.
    for (uint32_t handle : {0x00000000u, 0x00FFFFFFu, 0x01000003u, 0x01FFFFFEu})
        EXPECT_FALSE(allocator.IsValid(handle)) << handle;

    CoreLogCapture capture;
    allocator.Free(1);
    // A second free, the reserved slot and indices beyond the slots leave the chain alone.
    for (uint32_t index : {1u, 0u, 3u, 0xFFFFFFu})
        allocator.Free(index);
    EXPECT_EQ(capture.Count("is not allocated"), 4u);
    EXPECT_EQ(allocator.Allocate(), 1u);
    EXPECT_EQ(allocator.Allocate(), 3u);
    EXPECT_FALSE(allocator.IsValid(first));
}

TEST(TaggedIndexAllocator, GrowthStopsAtTheLastIndex)
{
    TaggedIndexAllocator allocator(kLabelDefault, 3);
    for (uint32_t index = 1; index <= 3; ++index)
        EXPECT_EQ(allocator.Allocate(), index);
    CoreLogCapture capture;
    EXPECT_EQ(allocator.AllocateHandle(), 0u);
    EXPECT_TRUE(capture.Contains("all 3 indices are in use"));
    EXPECT_FALSE(allocator.IsValid(0));
    allocator.Free(2);
    EXPECT_EQ(allocator.AllocateHandle(), 0x02000002u);
}
