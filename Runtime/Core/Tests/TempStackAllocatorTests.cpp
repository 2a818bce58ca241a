#include "Runtime/Core/Memory/TempStackAllocator.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/SystemMemory.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace
{
constexpr size_t kStackSize = 1024 * 1024;

// A stack of its own, with "Default" as the fallback so that what leaves the stack can be seen on the
// main thread's default heap.
class TempStackAllocatorTest : public ::testing::Test
{
protected:
    TempStackAllocator m_Stack{kStackSize, kLabelDefault, "TEST_STACK"};
    const char* m_Start = m_Stack.GetBlockStart();

    static MemoryAllocator* DefaultMainHeap()
    {
        return static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(kLabelDefault))->GetMainMember();
    }
};
} // namespace

TEST_F(TempStackAllocatorTest, AllocationsFollowEachOther)
{
    ASSERT_NE(m_Start, nullptr);
    void* a = m_Stack.Allocate(16, 16);
    void* b = m_Stack.Allocate(16, 16);
    EXPECT_EQ(a, m_Start + 16);
    EXPECT_EQ(b, m_Start + 48);
    EXPECT_EQ(m_Stack.GetTop(), b);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 32u);
    EXPECT_EQ(m_Stack.GetBookKeepingMemorySize(), 16u);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 2u);
    EXPECT_EQ(m_Stack.GetReservedMemorySize(), kStackSize);
    EXPECT_EQ(m_Stack.GetPtrSize(a), 16u);

    // A wider alignment takes a wider header space.
    void* c = m_Stack.Allocate(10, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    uintptr_t afterB = (reinterpret_cast<uintptr_t>(m_Start) + 64 + 63) & ~uintptr_t(63);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c), afterB + 64);
    m_Stack.Deallocate(c);
    m_Stack.Deallocate(b);
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 42u);
}

TEST_F(TempStackAllocatorTest, SpaceComesBackWhenEverythingAboveIsFreed)
{
    struct Case
    {
        const char* order;
        bool emptyAfter;
    };
    for (Case c : {Case{"AB", true}, Case{"BA", true}, Case{"A", false}, Case{"B", false}})
    {
        void* a = m_Stack.Allocate(40, 16);
        void* b = m_Stack.Allocate(24, 16);
        for (const char* step = c.order; *step; ++step)
            m_Stack.Deallocate(*step == 'A' ? a : b);
        EXPECT_EQ(m_Stack.GetTop() == nullptr, c.emptyAfter) << c.order;
        if (std::strcmp(c.order, "A") == 0)
        {
            // A's space stays taken while B lives: the next block still lands after B.
            EXPECT_EQ(m_Stack.GetTop(), b);
            EXPECT_GT(m_Stack.Allocate(8, 16), b);
        }
        // Whatever is left goes now, newest first as a thread would.
        while (const void* top = m_Stack.GetTop())
            m_Stack.Deallocate(const_cast<void*>(top));
        EXPECT_EQ(m_Stack.GetTop(), nullptr) << c.order;
        EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u) << c.order;
        EXPECT_EQ(m_Stack.GetBookKeepingMemorySize(), 0u) << c.order;
        EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0u) << c.order;
    }
}

TEST_F(TempStackAllocatorTest, WhatTheBlockCannotHoldGoesToTheFallbackLabel)
{
    MemoryAllocator* heap = DefaultMainHeap();
    uint32_t before = heap->GetNumberOfAllocations();
    void* a = m_Stack.Allocate(kStackSize - 64, 16);
    EXPECT_EQ(m_Stack.GetTop(), a);
    void* b = m_Stack.Allocate(100, 16);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(heap->Contains(b));
    EXPECT_TRUE(m_Stack.Contains(b));
    EXPECT_EQ(m_Stack.GetPtrSize(b), heap->GetPtrSize(b));
    EXPECT_EQ(heap->GetNumberOfAllocations(), before + 1);

    // Resizing and freeing a block outside the stack reach the fallback too.
    b = m_Stack.Reallocate(b, 3000, 16);
    EXPECT_TRUE(heap->Contains(b));
    m_Stack.Deallocate(b);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);
    m_Stack.Deallocate(a);

    void* tooLarge = m_Stack.Allocate(kStackSize, 16);
    EXPECT_TRUE(heap->Contains(tooLarge));
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    m_Stack.Deallocate(tooLarge);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);
}

TEST_F(TempStackAllocatorTest, ReallocateGrowsTheTopInPlaceAndMovesLowerBlocks)
{
    char* a = static_cast<char*>(m_Stack.Allocate(32, 16));
    std::memcpy(a, "lower block", 12);
    char* b = static_cast<char*>(m_Stack.Allocate(32, 16));
    std::memcpy(b, "top block", 10);

    EXPECT_EQ(m_Stack.Reallocate(b, 4000, 16), b);
    EXPECT_EQ(m_Stack.GetPtrSize(b), 4000u);
    EXPECT_EQ(m_Stack.Reallocate(b, 8, 16), b);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 40u);

    // Shrinking a lower block stays; growing it moves it above the top.
    EXPECT_EQ(m_Stack.Reallocate(a, 16, 16), a);
    char* moved = static_cast<char*>(m_Stack.Reallocate(a, 64, 16));
    EXPECT_GT(moved, b);
    EXPECT_STREQ(moved, "lower block");
    EXPECT_EQ(m_Stack.GetTop(), moved);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 2u);

    // Growing the top past the end of the block moves it to the fallback.
    MemoryAllocator* heap = DefaultMainHeap();
    char* out = static_cast<char*>(m_Stack.Reallocate(moved, kStackSize, 16));
    EXPECT_TRUE(heap->Contains(out));
    EXPECT_EQ(std::memcmp(out, "lower bl", 8), 0);
    EXPECT_EQ(m_Stack.GetTop(), b);
    m_Stack.Deallocate(out);
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
}

TEST_F(TempStackAllocatorTest, RequestedBlockSizeWaitsForAnEmptyStack)
{
    void* live = m_Stack.Allocate(64, 16);
    m_Stack.SetRequestedBlockSize(2 * kStackSize);
    EXPECT_EQ(m_Stack.GetBlockSize(), kStackSize);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetBlockSize(), kStackSize);
    m_Stack.Deallocate(live);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetBlockSize(), 2 * kStackSize);
    EXPECT_EQ(m_Stack.GetReservedMemorySize(), 2 * kStackSize);
    void* large = m_Stack.Allocate(kStackSize + 100, 16);
    EXPECT_EQ(m_Stack.GetTop(), large);
    m_Stack.Deallocate(large);

    // A resize the system refuses keeps the old block and its size.
    SystemMemoryHooks hooks;
    hooks.resize = [](void*, size_t) -> void* { return nullptr; };
    ScopedSystemMemoryHooks refuse(hooks);
    const char* block = m_Stack.GetBlockStart();
    m_Stack.SetRequestedBlockSize(4 * kStackSize);
    EXPECT_EQ(m_Stack.GetBlockStart(), block);
    EXPECT_EQ(m_Stack.GetBlockSize(), 2 * kStackSize);
    EXPECT_EQ(m_Stack.GetReservedMemorySize(), 2 * kStackSize);
    void* p = m_Stack.Allocate(kStackSize + 100, 16);
    EXPECT_EQ(m_Stack.GetTop(), p);
    m_Stack.Deallocate(p);
}

// The stack's block in the top quarter of the address space, where rounding up to a large alignment
// wraps; any other request of the test's time is served as the system memory would serve it.
struct HighBlock
{
    static void* block;
    static void* Allocate(size_t size)
    {
        if (size != kStackSize || block != nullptr)
            return memalign(16, size);
        void* p = mmap(reinterpret_cast<void*>(0xE0000000u), size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        block = p == MAP_FAILED ? nullptr : p;
        return block;
    }
    static void Release(void* p)
    {
        if (p != nullptr && p == block)
        {
            munmap(p, kStackSize);
            block = nullptr;
        }
        else
            std::free(p);
    }
};
void* HighBlock::block = nullptr;

TEST(TempStackAllocatorAlignment, AnAlignmentBeyondTheBlockIsNeverServedFromIt)
{
#if defined(__SANITIZE_ADDRESS__)
    // The stack poisons its block, and the sanitizer keeps no shadow for the top of the address space.
    GTEST_SKIP() << "the sanitizer cannot watch a block placed at the top of the address space";
#endif
    SystemMemoryHooks hooks;
    hooks.allocate = &HighBlock::Allocate;
    hooks.release = &HighBlock::Release;
    ScopedSystemMemoryHooks high(hooks);
    TempStackAllocator stack(kStackSize, kLabelDefault, "HIGH_STACK");
    ASSERT_NE(stack.GetBlockStart(), nullptr);
    EXPECT_EQ(stack.AllocateInBlock(64, 2 * kStackSize), nullptr);
    if (reinterpret_cast<uintptr_t>(stack.GetBlockStart()) < 0xC0000000u)
        GTEST_SKIP() << "the system placed the block low; the wrap cannot happen there";
    for (size_t alignment : {size_t(1) << 30, size_t(1) << 31})
        EXPECT_EQ(stack.AllocateInBlock(64, alignment), nullptr) << alignment;
    EXPECT_EQ(stack.GetTop(), nullptr);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0u);
}

TEST(TempStackAllocatorAlignment, TheBumpAtSixteenServesExactlyWhatTheGeneralBumpServes)
{
    // Blocks that end on and off a multiple of 16, a first allocation that leaves the top's end at
    // every offset modulo 16, and requests from well inside the room left to just past it: the bump
    // at 16 must give the same pointer (or refusal) and the same counts as the general one.
    for (size_t blockSize : {size_t(1000), size_t(1024)})
    {
        for (size_t first = 1; first <= 16; ++first)
        {
            size_t room = blockSize - 16 - ((first + 15) & ~size_t(15));
            for (size_t request = 1; request <= room + 40; request += request + 40 < room ? 97 : 1)
            {
                TempStackAllocator general(blockSize, kLabelDefault, "GENERAL");
                TempStackAllocator fast(blockSize, kLabelDefault, "FAST");
                ASSERT_TRUE(general.GetBlockStart() && fast.GetBlockStart());
                ASSERT_NE(general.AllocateInBlock(first, 16), nullptr);
                ASSERT_NE(fast.AllocateInBlock16(first), nullptr);
                auto* expected = static_cast<const char*>(general.AllocateInBlock(request, 16));
                auto* served = static_cast<const char*>(fast.AllocateInBlock16(request));
                ASSERT_EQ(served == nullptr, expected == nullptr) << blockSize << " " << first << " " << request;
                if (served != nullptr)
                {
                    EXPECT_EQ(served - fast.GetBlockStart(), expected - general.GetBlockStart());
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(served) % 16, 0u);
                }
                EXPECT_EQ(fast.GetAllocatedMemorySize(), general.GetAllocatedMemorySize());
                EXPECT_EQ(fast.GetPeakAllocatedMemorySize(), general.GetPeakAllocatedMemorySize());
                EXPECT_EQ(fast.GetNumberOfAllocations(), general.GetNumberOfAllocations());
                EXPECT_EQ(fast.GetBookKeepingMemorySize(), general.GetBookKeepingMemorySize());
                // Both stacks pop the same way, whatever they held.
                if (served != nullptr)
                {
                    fast.Deallocate(const_cast<char*>(served));
                    general.Deallocate(const_cast<char*>(expected));
                }
                fast.Deallocate(const_cast<void*>(fast.GetTop()));
                general.Deallocate(const_cast<void*>(general.GetTop()));
                EXPECT_EQ(fast.GetTop(), nullptr);
                EXPECT_EQ(general.GetTop(), nullptr);
            }
        }
    }
}

TEST(ThreadLocalAllocator, SecondInstanceIsReportedAndSeesTheSameStacks)
{
    CoreLogCapture capture;
    ThreadLocalAllocator second("SECOND_TLS");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Only one instance of the TLS allocator is allowed because of TLS implementation");
    EXPECT_EQ(lines[0].mode, 1u);
    ThreadLocalAllocator* first = GetAllocationManager().GetTempThreadAllocator();
    EXPECT_EQ(second.GetThreadAllocator(), first->GetThreadAllocator());
    EXPECT_NE(second.GetThreadAllocator(), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(TempStackAllocatorTest, FreedSpaceIsPoisonedForTheSanitizer)
{
    char* a = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(64, 16));
    EXPECT_FALSE(__asan_address_is_poisoned(a + 63));
    EXPECT_TRUE(__asan_address_is_poisoned(b + 64 + 32));
    m_Stack.Deallocate(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a));
    EXPECT_FALSE(__asan_address_is_poisoned(b));
    m_Stack.Deallocate(b);
    EXPECT_TRUE(__asan_address_is_poisoned(b));
    char* c = static_cast<char*>(m_Stack.Allocate(64, 16));
    EXPECT_EQ(c, a);
    EXPECT_FALSE(__asan_address_is_poisoned(c + 63));
    m_Stack.Deallocate(c);
}
#endif
