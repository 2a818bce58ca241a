#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Tests/MemoryTestHelpers.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// A thread member whose Reallocate (the queue's growth) can be made to fail.
class RefusingGrowthHeap : public DynamicHeapAllocator
{
public:
    RefusingGrowthHeap() : DynamicHeapAllocator(1024 * 1024, 0, true, "TEST_THREAD") {}
    void* Reallocate(void* p, size_t size, int alignment) override
    {
        return refuse ? nullptr : DynamicHeapAllocator::Reallocate(p, size, alignment);
    }
    bool refuse = false;
};

class ThreadRoutedAllocatorTest : public ::testing::Test
{
protected:
    DynamicHeapAllocator m_Main{1024 * 1024, 0, false, "TEST_MAIN"};
    RefusingGrowthHeap m_Thread;
    ThreadRoutedAllocator m_Pair{"TEST_PAIR", &m_Main, &m_Thread};

    ~ThreadRoutedAllocatorTest() override { m_Pair.FrameMaintenance(true); }

    std::vector<void*> AllocateOnMain(int count)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back(m_Pair.Allocate(32, 16));
        return blocks;
    }
};
} // namespace

TEST_F(ThreadRoutedAllocatorTest, MainBlockFreedOnAWorkerWaitsForTheMainThread)
{
    void* p = m_Pair.Allocate(64, 16);
    ASSERT_TRUE(m_Main.Contains(p));
    RunOnWorker(
        [&]
        {
            EXPECT_TRUE(m_Pair.Contains(p));
            EXPECT_EQ(m_Pair.GetPtrSize(p), m_Main.GetPtrSize(p));
            EXPECT_TRUE(m_Pair.TryDeallocate(p));
        });
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1u);
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 1u);

    // The main thread's next allocation through the pair frees it first.
    void* q = m_Pair.Allocate(64, 16);
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 0u);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1u);

    // So does the frame maintenance.
    RunOnWorker([&] { m_Pair.Deallocate(q); });
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1u);
    m_Pair.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0u);
}

TEST_F(ThreadRoutedAllocatorTest, WorkerBlockFreedOnTheMainThreadGoesAtOnce)
{
    void* p = nullptr;
    RunOnWorker([&] { p = m_Pair.Allocate(100, 16); });
    ASSERT_TRUE(m_Thread.Contains(p));
    EXPECT_EQ(m_Pair.GetPtrSize(p), m_Thread.GetPtrSize(p));
    EXPECT_GE(m_Pair.GetPtrSize(p), 100u);
    EXPECT_EQ(m_Pair.GetAllocatedMemorySize(), m_Thread.GetAllocatedMemorySize());
    m_Pair.Deallocate(p);
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 0u);
}

TEST_F(ThreadRoutedAllocatorTest, QueueDoublesFromOneHundredAndTwentyEight)
{
    std::vector<void*> blocks = AllocateOnMain(513);
    struct Step
    {
        int freedSoFar;
        size_t capacity;
    };
    RunOnWorker(
        [&]
        {
            int freed = 0;
            for (Step step :
                 {Step{1, 128}, Step{128, 128}, Step{129, 256}, Step{256, 256}, Step{257, 512}, Step{513, 1024}})
            {
                while (freed < step.freedSoFar)
                    m_Pair.Deallocate(blocks[freed++]);
                EXPECT_EQ(m_Pair.GetQueuedFreeCapacity(), step.capacity) << step.freedSoFar;
            }
        });
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 513u);
    m_Pair.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Pair.GetQueuedFreeCapacity(), 1024u);
    // The shutdown maintenance releases the queue.
    m_Pair.FrameMaintenance(true);
    EXPECT_EQ(m_Pair.GetQueuedFreeCapacity(), 0u);
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0u);
}

TEST_F(ThreadRoutedAllocatorTest, WorkerDoesNotQueueBlocksThePairDoesNotHold)
{
    CountingAllocator other("RECORDING", CountingAllocator::Unregistered{});
    void* foreign = other.Allocate(48, 16);
    RunOnWorker([&] { EXPECT_FALSE(m_Pair.TryDeallocate(foreign)); });
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 0u);
    EXPECT_FALSE(m_Pair.TryDeallocate(foreign));
    other.Deallocate(foreign);
}

TEST_F(ThreadRoutedAllocatorTest, FailedQueueGrowthLeaksOneBlockWithAnError)
{
    std::vector<void*> blocks = AllocateOnMain(130);
    CoreLogCapture capture;
    RunOnWorker(
        [&]
        {
            for (int i = 0; i < 128; ++i)
                m_Pair.Deallocate(blocks[i]);
            m_Thread.refuse = true;
            EXPECT_TRUE(m_Pair.TryDeallocate(blocks[128]));
            m_Thread.refuse = false;
            m_Pair.Deallocate(blocks[129]);
        });
    EXPECT_EQ(capture.Count("Could not grow the deferred-free queue"), 1u);
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 129u);
    m_Pair.FrameMaintenance(false);
    // Only the block that could not be queued is left.
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1u);
    EXPECT_TRUE(m_Pair.TryDeallocate(blocks[128]));
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0u);
}

TEST_F(ThreadRoutedAllocatorTest, ReallocateMovesABlockToTheCallersMember)
{
    char* p = nullptr;
    RunOnWorker(
        [&]
        {
            p = static_cast<char*>(m_Pair.Allocate(40, 16));
            std::memcpy(p, "from the worker", 16);
        });
    char* moved = static_cast<char*>(m_Pair.Reallocate(p, 400, 16));
    EXPECT_TRUE(m_Main.Contains(moved));
    EXPECT_STREQ(moved, "from the worker");
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0u);

    // The other way round the main block is queued, not freed on the worker.
    char* back = nullptr;
    RunOnWorker([&] { back = static_cast<char*>(m_Pair.Reallocate(moved, 48, 16)); });
    EXPECT_TRUE(m_Thread.Contains(back));
    EXPECT_STREQ(back, "from the worker");
    EXPECT_EQ(m_Pair.GetQueuedFreeCount(), 1u);
    m_Pair.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0u);
    m_Pair.Deallocate(back);
}

TEST(ThreadRoutedAllocator, DefaultPairDefersWorkerFreesUntilTheFrameMaintenance)
{
    AllocationManager& manager = GetAllocationManager();
    auto* pair = static_cast<ThreadRoutedAllocator*>(manager.GetAllocator(kLabelDefault));
    MemoryAllocator* main = pair->GetMainMember();
    void* p = nullptr;
    // The worker exists before the counts are taken, so that its own start-up allocations stay out.
    std::atomic<int> step{0};
    std::thread worker(
        [&]
        {
            while (step.load() != 1)
                std::this_thread::yield();
            FreeWithLabel(p, kLabelDefault);
            step.store(2);
            while (step.load() != 3)
                std::this_thread::yield();
        });
    manager.FrameMaintenance(false);
    p = MallocWithLabel(72, 16, kLabelDefault);
    uint32_t live = main->GetNumberOfAllocations();
    step.store(1);
    while (step.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ(main->GetNumberOfAllocations(), live);
    EXPECT_GE(pair->GetQueuedFreeCount(), 1u);
    manager.FrameMaintenance(false);
    EXPECT_EQ(main->GetNumberOfAllocations(), live - 1);
    EXPECT_EQ(pair->GetQueuedFreeCount(), 0u);
    step.store(3);
    worker.join();
}
