#include "Runtime/Core/Memory/GrowableBuffer.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(GrowableBuffer, GrowsByTheLargerOfStepAndNeed)
{
    CountingAllocator counter;
    GrowableBuffer buffer(counter.Label(), 100, 1024);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);
    ASSERT_TRUE(buffer.Grow(96, 2200));
    EXPECT_EQ(buffer.GetCapacity(), 2204u);
    ASSERT_TRUE(buffer.Grow(0, 10));
    EXPECT_EQ(buffer.GetCapacity(), 3228u);
    buffer.Release();
    EXPECT_EQ(counter.LiveBlocks(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

TEST(GrowableBuffer, WritesAppendAndWordRecordsAreAligned)
{
    CountingAllocator counter;
    GrowableBuffer buffer(counter.Label(), 8, 4);
    const char text[] = "abcdefg";
    ASSERT_TRUE(buffer.Write(text, 7));
    // Position 8 is past the capacity of 8: the record needs two steps of growth.
    ASSERT_TRUE(buffer.WriteAligned(uint32_t(0xA1B2C3D4)));
    EXPECT_EQ(buffer.GetUsedSize(), 12u);
    EXPECT_GE(buffer.GetCapacity(), 12u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), text, 7), 0);
    uint32_t word;
    std::memcpy(&word, buffer.GetData() + 8, 4);
    EXPECT_EQ(word, 0xA1B2C3D4u);

    GrowableBuffer copy(buffer);
    EXPECT_EQ(copy.GetCapacity(), buffer.GetCapacity());
    EXPECT_EQ(copy.GetUsedSize(), 12u);
    EXPECT_NE(copy.GetData(), buffer.GetData());
    EXPECT_EQ(std::memcmp(copy.GetData(), buffer.GetData(), 12), 0);
}

TEST(GrowableBuffer, FailedGrowthKeepsTheDataAndCapacity)
{
    CountingAllocator counter;
    GrowableBuffer buffer(counter.Label(), 16, 16);
    ASSERT_TRUE(buffer.Write("0123456789", 10));
    uint8_t* data = buffer.GetData();
    counter.refuse = true;
    {
        CoreLogCapture capture;
        EXPECT_FALSE(buffer.Grow(10, 100));
        const char bytes[20] = {};
        EXPECT_FALSE(buffer.Write(bytes, sizeof(bytes)));
    }
    counter.refuse = false;
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(buffer.GetUsedSize(), 10u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "0123456789", 10), 0);
    EXPECT_EQ(counter.LiveBlocks(), 1u);
}
