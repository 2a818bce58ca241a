#include "Runtime/Core/Memory/SystemHeapAllocator.h"
#include "Runtime/Core/Memory/SystemMemory.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <malloc.h>

namespace
{
constexpr size_t kAllTables = 516 + 516 + 132 + 68;

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Hands out raw buffers at chosen offsets of an arena aligned to 64 KiB, so tests can place blocks
// in chosen bitmap regions; it can also refuse one size (a table's) or every resize.
struct Arena
{
    static constexpr size_t kSize = 64 * 1024;
    static uint8_t* base;
    static std::deque<size_t> offsets;
    static size_t refuseSize;
    static bool failResize;
    static size_t moveResizeTo;
    // Refused from the moment a resize has moved its buffer.
    static size_t refuseSizeAfterMove;

    static void* Allocate(size_t size)
    {
        if (size == refuseSize)
            return nullptr;
        // Blocks of 32 bytes at alignment 16; the tables come from the C library.
        if (size == 32 + 16 + 3 && !offsets.empty())
        {
            size_t offset = offsets.front();
            offsets.pop_front();
            return base + offset;
        }
        return memalign(16, size);
    }
    static void* Resize(void* p, size_t size)
    {
        if (failResize)
            return nullptr;
        if (moveResizeTo == 0)
            return std::realloc(p, size);
        // Moves the buffer into the arena, as a realloc that had to move would.
        std::memcpy(base + moveResizeTo, p, size);
        Release(p);
        if (refuseSizeAfterMove != 0)
            refuseSize = refuseSizeAfterMove;
        return base + moveResizeTo;
    }
    static void Release(void* p)
    {
        if (p < base || p >= base + kSize)
            std::free(p);
    }
};
uint8_t* Arena::base;
std::deque<size_t> Arena::offsets;
size_t Arena::refuseSize;
bool Arena::failResize;
size_t Arena::moveResizeTo;
size_t Arena::refuseSizeAfterMove;

class SystemHeapAllocatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Storage = static_cast<uint8_t*>(memalign(Arena::kSize, Arena::kSize));
        Arena::base = m_Storage;
        Arena::offsets.clear();
        Arena::refuseSize = 0;
        Arena::failResize = false;
        Arena::moveResizeTo = 0;
        Arena::refuseSizeAfterMove = 0;
        SystemMemoryHooks hooks;
        hooks.allocate = &Arena::Allocate;
        hooks.resize = &Arena::Resize;
        hooks.release = &Arena::Release;
        m_Previous = SetSystemMemoryHooks(hooks);
    }
    void TearDown() override
    {
        SetSystemMemoryHooks(m_Previous);
        std::free(m_Storage);
    }

    SystemHeapAllocator m_Heap{"SystemHeap"};
    uint8_t* m_Storage = nullptr;
    SystemMemoryHooks m_Previous;
};
} // namespace

TEST_F(SystemHeapAllocatorTest, BlockSizeAlignmentAndCounters)
{
    void* p = m_Heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap.GetPtrSize(p), 100u);
    EXPECT_EQ(Address(p) % 16, 0u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 119u);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 19u + kAllTables);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(m_Heap.GetPeakAllocatedMemorySize(), 100u);

    EXPECT_TRUE(m_Heap.Contains(p));
    for (size_t inside : {1, 4, 16, 64, 99})
        EXPECT_FALSE(m_Heap.Contains(static_cast<uint8_t*>(p) + inside)) << inside;
    EXPECT_TRUE(m_Heap.TryDeallocate(p));
    EXPECT_FALSE(m_Heap.TryDeallocate(p));
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetPeakAllocatedMemorySize(), 100u);
}

TEST_F(SystemHeapAllocatorTest, TablesGoWithTheLastBlockBelowThem)
{
    // Two blocks in one 8,192-byte region and one in the next: raw buffers at the offsets given give
    // pointers 16 bytes further on (pad 12 plus the header word).
    Arena::offsets = {0, 4096, 8192};
    void* a = m_Heap.Allocate(32, 16);
    void* b = m_Heap.Allocate(32, 16);
    void* c = m_Heap.Allocate(32, 16);
    ASSERT_EQ(a, m_Storage + 16);
    ASSERT_EQ(b, m_Storage + 4096 + 16);
    ASSERT_EQ(c, m_Storage + 8192 + 16);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 3 * 19 + kAllTables + 68);

    m_Heap.Deallocate(a);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 2 * 19 + kAllTables + 68);
    m_Heap.Deallocate(b);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 19 + kAllTables);
    EXPECT_TRUE(m_Heap.Contains(c));
    m_Heap.Deallocate(c);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
}

TEST_F(SystemHeapAllocatorTest, AFailedResizeLeavesTheBlockAllocatedAndRegistered)
{
    uint8_t* p = static_cast<uint8_t*>(m_Heap.Allocate(64, 16));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x42, 64);
    Arena::failResize = true;
    EXPECT_EQ(m_Heap.Reallocate(p, 100000, 16), nullptr);
    EXPECT_TRUE(m_Heap.Contains(p));
    EXPECT_EQ(m_Heap.GetPtrSize(p), 64u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 64u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 64u + 19);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 19u + kAllTables);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);

    Arena::failResize = false;
    uint8_t* q = static_cast<uint8_t*>(m_Heap.Reallocate(p, 100000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Address(q) % 64, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], 0x42) << i;
    EXPECT_EQ(m_Heap.GetPtrSize(q), 100000u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 100000u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    if (q != p)
    {
        EXPECT_FALSE(m_Heap.Contains(p));
    }

    // Shrinking to a smaller alignment keeps the bytes that remain.
    uint8_t* r = static_cast<uint8_t*>(m_Heap.Reallocate(q, 32, 16));
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(r[i], 0x42) << i;
    m_Heap.Deallocate(r);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u);
    void* fresh = m_Heap.Reallocate(nullptr, 8, 16);
    EXPECT_TRUE(m_Heap.Contains(fresh));
    m_Heap.Deallocate(fresh);
}

TEST_F(SystemHeapAllocatorTest, ATableThatCannotBeMadeFailsTheAllocation)
{
    for (size_t refused : {516, 132, 68})
    {
        Arena::refuseSize = refused;
        Arena::offsets = {0};
        EXPECT_EQ(m_Heap.Allocate(32, 16), nullptr) << refused;
        EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
        EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u) << refused;
        EXPECT_FALSE(m_Heap.Contains(m_Storage + 16));
    }
}

TEST_F(SystemHeapAllocatorTest, AResizeThatMovesTheBlockNeverLosesItForWantOfATable)
{
    // The resize moves the buffer to another 8,192-byte region, which needs a leaf table of its own.
    Arena::moveResizeTo = 3 * 8192;
    uint8_t* const moved = m_Storage + 3 * 8192 + 16;

    // No leaf table can be had at all: the reallocation fails before the block is touched.
    Arena::offsets = {0};
    uint8_t* p = static_cast<uint8_t*>(m_Heap.Allocate(32, 16));
    ASSERT_EQ(p, m_Storage + 16);
    std::memset(p, 0x5C, 32);
    Arena::refuseSize = 68;
    {
        CoreLogCapture capture;
        EXPECT_EQ(m_Heap.Reallocate(p, 48, 16), nullptr);
        EXPECT_EQ(capture.Count("out of memory for the block table"), 1u);
    }
    EXPECT_TRUE(m_Heap.Contains(p));
    EXPECT_FALSE(m_Heap.Contains(moved));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(p[i], 0x5C) << i;
    EXPECT_EQ(m_Heap.GetPtrSize(p), 32u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 32u);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 19u + kAllTables);

    // Tables are refused only once the buffer has moved: the moved block is registered all the same.
    Arena::refuseSize = 0;
    Arena::refuseSizeAfterMove = 68;
    uint8_t* q = static_cast<uint8_t*>(m_Heap.Reallocate(p, 48, 16));
    ASSERT_EQ(q, moved);
    EXPECT_TRUE(m_Heap.Contains(q));
    EXPECT_FALSE(m_Heap.Contains(p));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(q[i], 0x5C) << i;
    EXPECT_EQ(m_Heap.GetPtrSize(q), 48u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 48u);
    // The old leaf table went with the old block, the new one came from the reserve.
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 19u + kAllTables);
    m_Heap.Deallocate(q);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u);
}

TEST_F(SystemHeapAllocatorTest, SizesThatWrapAreRefusedAndForeignPointersIgnored)
{
    EXPECT_EQ(m_Heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(m_Heap.Allocate(0x80000000u, 16), nullptr);
    void* p = m_Heap.Allocate(16, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap.Reallocate(p, SIZE_MAX - 8, 16), nullptr);
    EXPECT_TRUE(m_Heap.Contains(p));

    CoreLogCapture capture;
    alignas(16) uint8_t local[64] = {};
    m_Heap.Deallocate(local + 16);
    EXPECT_EQ(capture.Count("which is not one of its blocks"), 1u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    m_Heap.Deallocate(p);
}
