#include "Runtime/Core/Memory/CombinedBlockAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{
struct Element
{
    uint32_t words[3];
};
static_assert(sizeof(Element) == 12);

struct Header
{
    uint8_t bytes[80];
    Element* elements;
    uint32_t* indices;
};
static_assert(sizeof(Header) == 88);
} // namespace

TEST(CombinedBlockAllocator, LaysOutSubBlocksAndWiresChildrenIntoTheirParent)
{
    CountingAllocator counter;
    Header* header = nullptr;
    CombinedBlockAllocator layout;
    layout.Add(&header, 1, 4)
        .AddInParent<Element>(0, offsetof(Header, elements), 10, 16)
        .AddInParent<uint32_t>(0, offsetof(Header, indices), 5, 4);
    EXPECT_EQ(layout.GetTotalSize(), 216u + 20u);
    EXPECT_EQ(layout.GetAlignment(), 16u);

    char* block = static_cast<char*>(layout.Commit(counter.Label()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter.lastSize, 236u);
    EXPECT_EQ(reinterpret_cast<char*>(header), block);
    EXPECT_EQ(reinterpret_cast<char*>(header->elements), block + 96);
    EXPECT_EQ(reinterpret_cast<char*>(header->indices), block + 216);
    FreeWithLabel(block, counter.Label());
}

TEST(CombinedBlockAllocator, HeaderAndArrayTotalTheirAlignedSizes)
{
    Header* header = nullptr;
    Element* elements = nullptr;
    CombinedBlockAllocator layout;
    layout.Add(&header, 1, 4).Add(&elements, 10, 16);
    EXPECT_EQ(layout.GetTotalSize(), 216u);
    EXPECT_EQ(layout.GetAlignment(), 16u);
    layout.PadTo64();
    EXPECT_EQ(layout.GetTotalSize(), 256u);
    EXPECT_EQ(layout.GetAlignment(), 64u);
}

TEST(CombinedBlockAllocator, FailedCommitsWriteNothing)
{
    CountingAllocator counter;
    void* untouched = reinterpret_cast<void*>(uintptr_t(0x1234));
    {
        uint32_t* words = static_cast<uint32_t*>(untouched);
        CombinedBlockAllocator layout;
        layout.Add(&words, 4);
        counter.refuse = true;
        CoreLogCapture capture;
        EXPECT_EQ(layout.Commit(counter.Label()), nullptr);
        EXPECT_EQ(words, untouched);
        counter.refuse = false;
    }
    {
        // A 33rd sub-block is refused and the commit fails without allocating.
        uint32_t* pointers[33];
        for (uint32_t*& pointer : pointers)
            pointer = static_cast<uint32_t*>(untouched);
        CombinedBlockAllocator layout;
        CoreLogCapture capture;
        for (uint32_t*& pointer : pointers)
            layout.Add(&pointer, 1);
        EXPECT_EQ(capture.Count("more than 32 sub-blocks"), 1u);
        EXPECT_EQ(layout.GetEntryCount(), 32);
        counter.ResetCounts();
        EXPECT_EQ(layout.Commit(counter.Label()), nullptr);
        EXPECT_EQ(counter.Requests(), 0u);
        for (uint32_t* pointer : pointers)
            EXPECT_EQ(pointer, untouched);
    }
    {
        // A parent must be an earlier entry with room for the pointer.
        Header* header = nullptr;
        CombinedBlockAllocator layout;
        CoreLogCapture capture;
        layout.Add(&header, 1, 4).AddInParent<Element>(1, 0, 2).AddInParent<Element>(0, 88, 2);
        EXPECT_EQ(capture.Count("has no earlier parent"), 2u);
        EXPECT_EQ(layout.Commit(counter.Label()), nullptr);
        EXPECT_EQ(header, nullptr);
    }
}
