#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Runtime/Core/Tests/MemoryTestHelpers.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kBlockSize = 1024 * 1024;
const char kOldWarning[] =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
const char kRemainingWarning[] =
    "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
const char kInvalidPointer[] = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";

// Where "TempOverflow" requests of the main thread end up.
MemoryAllocator* OverflowHeap()
{
    return static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(kLabelTempOverflow))
        ->GetMainMember();
}
} // namespace

TEST(ThreadsafeLinearAllocator, OneBlockHoldsAThousandSmallAllocations)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
    {
        void* p = allocator.Allocate(100, 16);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 0xA5, 100);
        blocks.push_back(p);
    }
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(allocator.GetBlockLiveAllocations(0), 1000);
    // Each takes 100 + 16 + 11 bytes of the block.
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 127000u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), kBlockSize);
    EXPECT_TRUE(allocator.Contains(blocks[999]));
    EXPECT_EQ(allocator.GetPtrSize(blocks[5]), 100u);

    // A request the rest of the block cannot take opens a second block.
    void* large = allocator.Allocate(950000, 16);
    EXPECT_EQ(allocator.GetCurrentBlock(), 1);

    std::thread(
        [&]
        {
            for (void* p : blocks)
                allocator.Deallocate(p);
        })
        .join();
    EXPECT_EQ(allocator.GetBlockLiveAllocations(0), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 950027u);

    // When the second block is full, the emptied first one comes back instead of a third.
    void* next = allocator.Allocate(200000, 16);
    EXPECT_EQ(allocator.GetCurrentBlock(), 0);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    allocator.Deallocate(next);
    allocator.Deallocate(large);
}

TEST(ThreadsafeLinearAllocator, RequestsTooLargeForABlockGoToTheOverflowLabel)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    void* fits = allocator.Allocate(1048548, 16);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(allocator.GetBlockLiveAllocations(0), 1);

    uint32_t before = OverflowHeap()->GetNumberOfAllocations();
    char* large = static_cast<char*>(allocator.Allocate(1048549, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 1);
    EXPECT_EQ(OverflowHeap()->GetNumberOfAllocations(), before + 1);
    large[1048548] = 1;
    allocator.Deallocate(large);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(OverflowHeap()->GetNumberOfAllocations(), before);
    allocator.Deallocate(fits);

    // The offset kept in the header has 23 bits: wider alignments are refused.
    CoreLogCapture capture;
    EXPECT_EQ(allocator.Allocate(16, 8 * 1024 * 1024), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    void* wide = allocator.Allocate(16, ThreadsafeLinearAllocator::kMaxAlignment);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % ThreadsafeLinearAllocator::kMaxAlignment, 0u);
    allocator.Deallocate(wide);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(capture.Count(kInvalidPointer), 0u);
}

TEST(ThreadsafeLinearAllocator, EveryBlockBusySendsRequestsToTheOverflowLabel)
{
    // Small blocks, one allocation fills each.
    ThreadsafeLinearAllocator allocator(4096, 64, "TEST_TEMP_JOB");
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(allocator.Allocate(3000, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 64);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);

    void* spilled = allocator.Allocate(3000, 16);
    void* small = allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 2);
    EXPECT_EQ(allocator.GetCurrentBlock(), -1);
    EXPECT_TRUE(OverflowHeap()->Contains(small));
    EXPECT_TRUE(allocator.Contains(small));

    // Emptying a block puts it back into service.
    allocator.Deallocate(blocks[17]);
    EXPECT_EQ(allocator.GetCurrentBlock(), 17);
    blocks[17] = allocator.Allocate(3000, 16);
    EXPECT_EQ(allocator.GetBlockLiveAllocations(17), 1);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 2);

    allocator.Deallocate(spilled);
    allocator.Deallocate(small);
    for (void* p : blocks)
        allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, DoubleFreeIsReportedAndIgnored)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    void* p = allocator.Allocate(64, 16);
    void* q = allocator.Allocate(64, 16);
    allocator.Deallocate(p);
    CoreLogCapture capture;
    allocator.Deallocate(p);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kInvalidPointer);
    EXPECT_EQ(lines[0].mode, 1u);
    // The block's count was not touched by the second free.
    EXPECT_EQ(allocator.GetBlockLiveAllocations(0), 1);
    allocator.Deallocate(q);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsABlockThatIsLargeEnough)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    std::memcpy(p, "job data", 9);
    EXPECT_EQ(allocator.Reallocate(p, 32, 16), p);
    char* grown = static_cast<char*>(allocator.Reallocate(p, 256, 16));
    EXPECT_NE(grown, p);
    EXPECT_STREQ(grown, "job data");
    EXPECT_EQ(allocator.GetBlockLiveAllocations(0), 1);
    allocator.Deallocate(grown);
}

TEST(ThreadsafeLinearAllocator, AllocationsOlderThanFourFramesAreReported)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    void* old = allocator.Allocate(64, 16);
    CoreLogCapture capture;
    for (int frame = 1; frame <= 3; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(capture.Count(kOldWarning), 0u);
    allocator.FrameMaintenance(false);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kOldWarning);
    EXPECT_EQ(lines[0].mode, 0x200u);

    // Freed after its report: no further message, even when the frame comes round again.
    allocator.Deallocate(old);
    for (int frame = 0; frame < 8; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(capture.Lines().size(), 1u);

    // The shutdown maintenance also reports what is still alive.
    capture.Clear();
    void* young = allocator.Allocate(64, 16);
    allocator.FrameMaintenance(true);
    EXPECT_EQ(capture.Count(kOldWarning), 0u);
    EXPECT_EQ(capture.Count(kRemainingWarning), 1u);
    for (int frame = 0; frame < 2; ++frame)
        allocator.FrameMaintenance(false);
    capture.Clear();
    allocator.FrameMaintenance(true);
    EXPECT_EQ(capture.Count(kOldWarning), 1u);
    EXPECT_EQ(capture.Count(kRemainingWarning), 1u);
    allocator.Deallocate(young);
}

// A frame's live count must settle when the blocks are freed on other threads than the one that
// allocated them, and must still see what any thread left alive.
TEST(ThreadsafeLinearAllocator, FrameReportCountsFreesMadeOnOtherThreads)
{
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_TEMP_JOB");
    CoreLogCapture capture;
    std::vector<void*> blocks;
    std::thread(
        [&]
        {
            for (int i = 0; i < 8; ++i)
                blocks.push_back(allocator.Allocate(32, 16));
        })
        .join();
    std::thread(
        [&]
        {
            for (void* p : blocks)
                allocator.Deallocate(p);
        })
        .join();
    for (int frame = 0; frame < 4; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(capture.Count(kOldWarning), 0u);

    void* kept = nullptr;
    std::thread([&] { kept = allocator.Allocate(32, 16); }).join();
    for (int frame = 0; frame < 4; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(capture.Count(kOldWarning), 1u);
    allocator.Deallocate(kept);
}

TEST(ThreadsafeLinearAllocator, ThreadsAllocateAndFreeConcurrently)
{
    ThreadsafeLinearAllocator allocator(64 * 1024, 8, "TEST_TEMP_JOB");
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&allocator, t]
            {
                void* held[8] = {};
                for (int i = 0; i < kRounds; ++i)
                {
                    void*& slot = held[i % 8];
                    if (slot != nullptr)
                    {
                        ASSERT_EQ(*static_cast<int*>(slot), t * kRounds + i - 8);
                        allocator.Deallocate(slot);
                    }
                    slot = allocator.Allocate(size_t(16 + (i % 5) * 200), 16);
                    ASSERT_NE(slot, nullptr);
                    *static_cast<int*>(slot) = t * kRounds + i;
                }
                for (void* p : held)
                    allocator.Deallocate(p);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocator.GetOverflowAllocationCount(), 0);
    for (int i = 0; i < allocator.GetBlockCount(); ++i)
        EXPECT_EQ(allocator.GetBlockLiveAllocations(i), 0) << i;
}

TEST(ThreadsafeLinearAllocator, TempJobAllocLabelIsServedHere)
{
    auto* tempJob = static_cast<ThreadsafeLinearAllocator*>(GetAllocationManager().GetAllocator(kLabelTempJobAlloc));
    void* p = nullptr;
    RunOnWorker([&] { p = MallocWithLabel(500, 16, kLabelTempJobAlloc); });
    EXPECT_TRUE(tempJob->Contains(p));
    EXPECT_EQ(tempJob->GetPtrSize(p), 500u);
    FreeWithLabel(p, kLabelTempJobAlloc);
    CoreLogCapture capture;
    FreeWithLabel(p, kLabelTempJobAlloc);
    EXPECT_EQ(capture.Count(kInvalidPointer), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ThreadsafeLinearAllocator, FreedBlocksArePoisonedUntilTheirBlockIsRecycled)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TEST_TEMP_JOB");
    char* p = static_cast<char*>(allocator.Allocate(2000, 16));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 1999));
    allocator.Deallocate(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    // Filling the second block brings the first back, whole and addressable.
    void* q = allocator.Allocate(3000, 16);
    void* r = allocator.Allocate(3000, 16);
    EXPECT_EQ(allocator.GetCurrentBlock(), 0);
    EXPECT_FALSE(__asan_address_is_poisoned(static_cast<char*>(r) + 2999));
    allocator.Deallocate(q);
    allocator.Deallocate(r);
}
#endif

// Two blocks that fill after a few requests, so threads keep giving up on blocks, spilling and
// recycling. A free that counts out a block's last allocation while another thread is between
// counting itself into that block and backing out again, or while a thread is giving up on the
// blocks, must still put the block back into service: once everything is freed, a block is current.
// And a block is never recycled under a live allocation: overlapping allocations would show as a
// free reported invalid and a live count left above zero.
TEST(ThreadsafeLinearAllocator, BlocksEmptiedWhileOtherThreadsGiveUpOnThemComeBackIntoService)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TEST_TEMP_JOB");
    constexpr int kThreads = 4;
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&allocator, t, round]
                {
                    void* held[2] = {};
                    for (int i = 0; i < 400; ++i)
                    {
                        void*& slot = held[i % 2];
                        allocator.Deallocate(slot);
                        slot = allocator.Allocate(size_t(700 + ((i + t + round) % 7) * 150), 16);
                        ASSERT_NE(slot, nullptr);
                    }
                    for (void* p : held)
                        allocator.Deallocate(p);
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(allocator.GetOverflowAllocationCount(), 0);
        ASSERT_GE(allocator.GetCurrentBlock(), 0) << "round " << round;
        for (int i = 0; i < allocator.GetBlockCount(); ++i)
            ASSERT_EQ(allocator.GetBlockLiveAllocations(i), 0) << i;
    }
}
