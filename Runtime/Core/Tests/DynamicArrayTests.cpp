#include "Runtime/Core/Containers/DynamicArray.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Record
{
    uint32_t id;
    float value;
    uint16_t flags;
};

template <typename T>
std::vector<T> Elements(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
} // namespace

TEST(DynamicArray, PushBackDoublesFromOne)
{
    CountingAllocator counter;
    dynamic_array<int> array(counter.Label());
    EXPECT_EQ(array.data(), nullptr);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE(array.push_back(i));
        capacities.push_back(array.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(counter.lastSize, 16 * sizeof(int));
    EXPECT_EQ(counter.LiveBlocks(), 1u);
}

TEST(DynamicArray, ReserveIsExactAndNeverShrinks)
{
    CountingAllocator counter;
    dynamic_array<Record> array(counter.Label());
    ASSERT_TRUE(array.reserve(10));
    EXPECT_EQ(array.capacity(), 10u);
    EXPECT_EQ(counter.lastSize, 10 * sizeof(Record));
    ASSERT_TRUE(array.reserve(3));
    ASSERT_TRUE(array.reserve(10));
    EXPECT_EQ(array.capacity(), 10u);
    EXPECT_EQ(counter.Requests(), 1u);
    ASSERT_TRUE(array.reserve(11));
    EXPECT_EQ(array.capacity(), 11u);
    EXPECT_EQ(counter.lastSize, 11 * sizeof(Record));
}

TEST(DynamicArray, ResizeAllocatesExactlyAndShrinkingKeepsTheMemory)
{
    CountingAllocator counter;
    dynamic_array<uint16_t> array(counter.Label());
    ASSERT_TRUE(array.resize(5, 7));
    EXPECT_EQ(array.capacity(), 5u);
    EXPECT_EQ(Elements(array), (std::vector<uint16_t>{7, 7, 7, 7, 7}));
    ASSERT_TRUE(array.resize(2));
    EXPECT_EQ(array.capacity(), 5u);
    ASSERT_TRUE(array.resize(4));
    EXPECT_EQ(Elements(array), (std::vector<uint16_t>{7, 7, 0, 0}));
    ASSERT_TRUE(array.resize_uninitialized(9));
    EXPECT_EQ(array.size(), 9u);
    EXPECT_EQ(array.capacity(), 9u);
    EXPECT_EQ(counter.Requests(), 2u);
}

TEST(DynamicArray, GrowingOverExternalMemoryCopiesItAndNeverFreesIt)
{
    CountingAllocator counter;
    int external[3] = {10, 20, 30};
    {
        dynamic_array<int> array(counter.Label());
        array.assign_external(external, 3);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.capacity(), 3u);
        ASSERT_TRUE(array.push_back(40));
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(array.capacity(), 6u);
        EXPECT_NE(array.data(), external);
        EXPECT_EQ(Elements(array), (std::vector<int>{10, 20, 30, 40}));
        EXPECT_EQ(counter.allocations, 1u);
        EXPECT_EQ(counter.reallocations, 0u);
    }
    EXPECT_EQ(external[0], 10);
    EXPECT_EQ(external[2], 30);
    EXPECT_EQ(counter.frees, 1u);

    // Destroying an array that never grew frees nothing.
    {
        dynamic_array<int> array(counter.Label());
        array.assign_external(external, 3);
    }
    EXPECT_EQ(counter.frees, 1u);
}

TEST(DynamicArray, PushingBackItsOwnElementAcrossAGrowthStoresTheValue)
{
    dynamic_array<Record> array;
    ASSERT_TRUE(array.push_back(Record{1, 1.5f, 3}));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(array.push_back(array[0]));
    EXPECT_EQ(array.size(), 7u);
    EXPECT_EQ(array.back().id, 1u);
    EXPECT_EQ(array.back().value, 1.5f);
}

TEST(DynamicArray, CopiesAreExactAndKeepTheirLabels)
{
    CountingAllocator counter;
    dynamic_array<int> source(counter.Label());
    for (int i = 0; i < 5; ++i)
        source.push_back(i);
    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.GetLabel(), counter.Label());
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_EQ(Elements(copy), Elements(source));

    dynamic_array<int> assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetLabel(), kLabelDynamicArray);
    EXPECT_EQ(Elements(assigned), Elements(source));

    dynamic_array<int> moved(std::move(source));
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(moved.size(), 5u);
    moved.clear();
    EXPECT_EQ(moved.data(), nullptr);
    EXPECT_EQ(moved.capacity(), 0u);
}

TEST(DynamicArray, AFailedGrowthLeavesTheArrayUnchanged)
{
    CoreLogCapture capture;
    CountingAllocator counter;
    dynamic_array<int> array(counter.Label());
    for (int i = 0; i < 4; ++i)
        array.push_back(i);
    const int* memory = array.data();
    counter.refuse = true;
    EXPECT_FALSE(array.push_back(4));
    EXPECT_FALSE(array.reserve(100));
    EXPECT_FALSE(array.resize(50, 1));
    EXPECT_EQ(array.data(), memory);
    EXPECT_EQ(array.capacity(), 4u);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 3}));

    int external[2] = {5, 6};
    dynamic_array<int> borrowed(counter.Label());
    borrowed.assign_external(external, 2);
    EXPECT_FALSE(borrowed.push_back(7));
    EXPECT_FALSE(borrowed.owns_data());
    EXPECT_EQ(borrowed.data(), external);
    EXPECT_EQ(borrowed.size(), 2u);
}

TEST(DynamicArray, SizesBeyondThirtyTwoBitsOrTheOwnershipBitAreRefused)
{
    struct Case
    {
        uint32_t count;
    };
    // 0x80000000 needs the ownership bit; 0x40000000 eight-byte elements do not fit in 32 bits.
    const Case cases[] = {{0x80000000u}, {0xFFFFFFFFu}, {0x40000000u}, {0x20000000u}};
    for (const Case& c : cases)
    {
        CoreLogCapture capture;
        dynamic_array<uint64_t> array;
        array.push_back(1);
        EXPECT_FALSE(array.reserve(c.count)) << c.count;
        EXPECT_FALSE(array.resize_uninitialized(c.count)) << c.count;
        EXPECT_EQ(array.capacity(), 1u);
        EXPECT_EQ(array.size(), 1u);
        EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u) << c.count;
    }
}

TEST(DynamicArray, DoublingThatWouldNeedTheOwnershipBitIsRefused)
{
    CoreLogCapture capture;
    // The claimed elements are never touched: the growth is refused before any copy.
    uint8_t byte = 0;
    dynamic_array<uint8_t> array;
    array.assign_external(&byte, 0x40000000u);
    EXPECT_FALSE(array.push_back(1));
    EXPECT_EQ(array.capacity(), 0x40000000u);
    EXPECT_FALSE(array.owns_data());
    EXPECT_EQ(array.data(), &byte);
    EXPECT_TRUE(capture.Contains("Overflow in memory allocator."));
}
