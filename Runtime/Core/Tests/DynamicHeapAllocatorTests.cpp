#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/SystemMemory.h"
#include "Runtime/Core/Memory/TLSFHeap.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kMB = 1024 * 1024;
constexpr size_t kBlockSize = 4 * kMB;

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// System memory that refuses requests of at least a chosen size, and sleeps that are only recorded.
struct Seam
{
    static size_t refuseFrom;
    static std::vector<double> sleeps;
    // Buffers of pool size and more taken from the system.
    static int poolBuffers;
    static void* Allocate(size_t size)
    {
        if (size >= refuseFrom)
            return nullptr;
        poolBuffers += size >= kMB ? 1 : 0;
        return memalign(16, size);
    }
    static void Sleep(double seconds) { sleeps.push_back(seconds); }
};
size_t Seam::refuseFrom;
std::vector<double> Seam::sleeps;
int Seam::poolBuffers;

class DynamicHeapAllocatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Seam::refuseFrom = SIZE_MAX;
        Seam::sleeps.clear();
        Seam::poolBuffers = 0;
        SystemMemoryHooks hooks;
        hooks.allocate = &Seam::Allocate;
        m_PreviousHooks = SetSystemMemoryHooks(hooks);
        m_PreviousSleep = SetSleepSecondsHook(&Seam::Sleep);
    }
    void TearDown() override
    {
        SetSystemMemoryHooks(m_PreviousHooks);
        SetSleepSecondsHook(m_PreviousSleep);
    }

    DynamicHeapAllocator m_Heap{kBlockSize, 1024, false, "DynamicHeap"};
    SystemMemoryHooks m_PreviousHooks;
    SleepSecondsHook m_PreviousSleep = nullptr;
};
} // namespace

TEST_F(DynamicHeapAllocatorTest, SmallRequestIsRoundedToItsListPrecisionAndServedFromAPool)
{
    void* p = m_Heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Address(p) % 16, 0u);
    EXPECT_EQ(tlsf_block_size(p), 112u);
    EXPECT_EQ(m_Heap.GetPtrSize(p), 112u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 112u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    EXPECT_TRUE(m_Heap.Contains(p));

    // The second request shares the pool; after the last free the pool is kept, empty.
    void* q = m_Heap.Allocate(40, 16);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_TRUE(m_Heap.TryDeallocate(p));
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    m_Heap.Deallocate(q);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Heap.GetPeakAllocatedMemorySize(), 112u + 48u);
    EXPECT_FALSE(m_Heap.Contains(p));
    EXPECT_FALSE(m_Heap.TryDeallocate(p));
    EXPECT_TRUE(m_Heap.TryDeallocate(nullptr));
}

TEST_F(DynamicHeapAllocatorTest, RequestsAboveTheThresholdUseTheOtherPoolList)
{
    void* small = m_Heap.Allocate(100, 16);
    void* large = m_Heap.Allocate(2000, 16);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 2 * kBlockSize);
    m_Heap.Deallocate(small);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 2 * kBlockSize);
    // Only one empty pool is kept.
    m_Heap.Deallocate(large);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
}

TEST_F(DynamicHeapAllocatorTest, TheKeptEmptyPoolServesTheNextRequestOfEitherList)
{
    // One block at a time: the pool is made once, not once per use.
    for (int i = 0; i < 100; ++i)
    {
        void* p = m_Heap.Allocate(i % 2 == 0 ? 100 : 2000, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(m_Heap.Contains(p));
        m_Heap.Deallocate(p);
        EXPECT_FALSE(m_Heap.Contains(p));
        EXPECT_FALSE(m_Heap.TryDeallocate(p));
    }
    EXPECT_EQ(Seam::poolBuffers, 1);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);

    // A stale pointer into the kept pool is not one of its blocks.
    void* live = m_Heap.Allocate(64, 16);
    void* stale = m_Heap.Allocate(64, 16);
    m_Heap.Deallocate(live);
    m_Heap.Deallocate(stale);
    CoreLogCapture capture;
    EXPECT_EQ(m_Heap.Reallocate(stale, 128, 16), nullptr);
    EXPECT_EQ(capture.Count("which is not one of its blocks"), 1u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, ARefusedPoolBufferIsHalved)
{
    Seam::refuseFrom = kBlockSize;
    void* p = m_Heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 2 * kMB);
    m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 2 * kMB);
}

TEST_F(DynamicHeapAllocatorTest, LargeRequestsBypassThePools)
{
    // Four and more megabytes never use a pool.
    void* huge = m_Heap.Allocate(kBlockSize, 16);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(Address(huge) % 16, 0u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), kBlockSize);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 16u + 3);
    EXPECT_EQ(m_Heap.GetPtrSize(huge), kBlockSize);
    EXPECT_TRUE(m_Heap.Contains(huge));
    EXPECT_FALSE(m_Heap.Contains(static_cast<uint8_t*>(huge) + 16));
    m_Heap.Deallocate(huge);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetBookKeepingMemorySize(), 0u);

    // Fill the first pool so that it cannot serve a quarter of the block size: that goes large
    // instead of making a second pool.
    std::vector<void*> fill;
    for (int i = 0; i < 4; ++i)
        fill.push_back(m_Heap.Allocate(900 * 1024, 16));
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    void* quarter = m_Heap.Allocate(kMB, 16);
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize + kMB);
    EXPECT_EQ(m_Heap.GetPtrSize(quarter), kMB);
    m_Heap.Deallocate(quarter);
    for (void* p : fill)
        m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
}

TEST_F(DynamicHeapAllocatorTest, ReallocationMovesLargeBlocksAndGrowsPooledOnesInPlace)
{
    uint8_t* pooled = static_cast<uint8_t*>(m_Heap.Allocate(100, 16));
    std::memset(pooled, 0x5C, 100);
    EXPECT_EQ(m_Heap.Reallocate(pooled, 300, 16), pooled);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), tlsf_block_size(pooled));
    EXPECT_GE(m_Heap.GetPtrSize(pooled), 300u);

    uint8_t* large = static_cast<uint8_t*>(m_Heap.Allocate(kBlockSize, 16));
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x3D, 64);
    uint8_t* moved = static_cast<uint8_t*>(m_Heap.Reallocate(large, kBlockSize + 16, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, large);
    EXPECT_EQ(moved[0], 0x3D);
    EXPECT_EQ(moved[63], 0x3D);
    EXPECT_FALSE(m_Heap.Contains(large));
    // Shrunk into a pool, still moving, with the leading bytes kept.
    uint8_t* shrunk = static_cast<uint8_t*>(m_Heap.Reallocate(moved, 64, 16));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_NE(shrunk, moved);
    EXPECT_EQ(shrunk[63], 0x3D);

    // A failed move keeps the old block.
    CoreLogCapture capture;
    Seam::refuseFrom = kBlockSize;
    EXPECT_EQ(m_Heap.Reallocate(pooled, 2 * kBlockSize, 16), nullptr);
    EXPECT_EQ(capture.Count("out of memory"), 1u);
    EXPECT_TRUE(m_Heap.Contains(pooled));
    EXPECT_EQ(pooled[99], 0x5C);

    EXPECT_EQ(m_Heap.Reallocate(shrunk, 0, 16), nullptr);
    m_Heap.Deallocate(pooled);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
}

TEST_F(DynamicHeapAllocatorTest, AFreedSmallBlockServesTheNextRequestOfItsSizeAndCountsAsFree)
{
    void* kept = m_Heap.Allocate(64, 16);
    void* p = m_Heap.Allocate(100, 16);
    ASSERT_TRUE(kept && p);
    m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 64u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 1u);
    // Any request rounding to the same 16 bytes takes it back, with its size as TLSF cut it.
    void* q = m_Heap.Allocate(97, 16);
    EXPECT_EQ(q, p);
    EXPECT_EQ(m_Heap.GetPtrSize(q), 112u);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 64u + 112u);
    // A larger alignment does not take a block kept for alignment 16.
    m_Heap.Deallocate(q);
    void* aligned = m_Heap.Allocate(100, 64);
    EXPECT_EQ(Address(aligned) % 64, 0u);
    m_Heap.Deallocate(aligned);
    m_Heap.Deallocate(kept);
    EXPECT_EQ(m_Heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, WaitingBlocksGoBackBeforeTheHeapLooksElsewhereAndBeforeGrowingInPlace)
{
    // One 64 KB pool (one list for every size), filled with 1,000-byte blocks while the system refuses
    // everything else. Its waiting blocks may take 4 KB: the first four freed, neighbours whose merged
    // room alone holds 3,000 bytes.
    DynamicHeapAllocator heap(64 * 1024, 0, false, "SmallPools");
    std::vector<void*> blocks{heap.Allocate(1000, 16)};
    ASSERT_NE(blocks[0], nullptr);
    Seam::refuseFrom = 1;
    CoreLogCapture capture;
    for (void* p; (p = heap.Allocate(1000, 16)) != nullptr;)
        blocks.push_back(p);
    ASSERT_GT(blocks.size(), 8u);
    for (int i = 0; i < 4; ++i)
        heap.Deallocate(blocks[size_t(i)]);
    const size_t probes = capture.Count("allocation probe");
    void* merged = heap.Allocate(3000, 16);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(heap.Contains(merged));
    EXPECT_EQ(heap.GetReservedMemorySize(), 64 * 1024u);
    EXPECT_EQ(capture.Count("allocation probe"), probes);
    heap.Deallocate(merged);
    for (size_t i = 4; i < blocks.size(); ++i)
        heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);

    // Alignment 4 packs blocks without gaps: the first pointer of a pool lies 8 bytes past a multiple of
    // 16, so after 100 bytes (and a 4-byte header) the next block starts at one and may wait. Growing
    // the first block then takes the waiting one back instead of moving.
    Seam::refuseFrom = SIZE_MAX;
    auto* first = static_cast<uint8_t*>(m_Heap.Allocate(100, 4));
    auto* second = static_cast<uint8_t*>(m_Heap.Allocate(50, 4));
    ASSERT_EQ(second, first + 104);
    ASSERT_EQ(Address(second) % 16, 0u);
    m_Heap.Deallocate(second);
    EXPECT_EQ(m_Heap.Allocate(40, 16), second);
    m_Heap.Deallocate(second);
    EXPECT_EQ(m_Heap.Reallocate(first, 150, 4), first);
    m_Heap.Deallocate(first);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, FreedPooledBlocksArePoisonedForTheSanitizer)
{
#if defined(__SANITIZE_ADDRESS__)
    auto* kept = static_cast<uint8_t*>(m_Heap.Allocate(100, 16));
    auto* freed = static_cast<uint8_t*>(m_Heap.Allocate(200, 16));
    ASSERT_TRUE(kept && freed);
    EXPECT_EQ(__asan_region_is_poisoned(freed, 200), nullptr);
    m_Heap.Deallocate(freed);
    // The pool lives on for the kept block, so the freed one is still inside it.
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), kBlockSize);
    EXPECT_TRUE(__asan_address_is_poisoned(freed));
    EXPECT_TRUE(__asan_address_is_poisoned(freed + 199));
    EXPECT_EQ(__asan_region_is_poisoned(kept, 100), nullptr);
    m_Heap.Deallocate(kept);
#else
    GTEST_SKIP() << "free space is only poisoned in the AddressSanitizer build";
#endif
}

TEST_F(DynamicHeapAllocatorTest, FiveFailedLargeAttemptsProbeSleepAndGiveUp)
{
    CoreLogCapture capture;
    Seam::refuseFrom = 8 * kMB;
    EXPECT_EQ(m_Heap.Allocate(8 * kMB, 16), nullptr);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 5u);
    for (int attempt = 1; attempt <= 4; ++attempt)
    {
        char expected[160];
        std::snprintf(expected, sizeof(expected),
                      "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation "
                      "8388608.\n",
                      attempt);
        EXPECT_EQ(lines[attempt - 1].channel, CoreLogChannel::Console);
        EXPECT_EQ(lines[attempt - 1].text, expected);
    }
    EXPECT_EQ(lines[4].channel, CoreLogChannel::Console);
    EXPECT_EQ(lines[4].text,
              "DynamicHeapAllocator out of memory - Could not get memory for large allocation 8388608!\n");
    ASSERT_EQ(Seam::sleeps.size(), 4u);
    const double expectedSleeps[] = {0.05, 0.1, 0.15, 0.2};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(Seam::sleeps[i], expectedSleeps[i]);
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Heap.GetReservedMemorySize(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, SizesThatOverflowTheRoundingAreReported)
{
    CoreLogCapture capture;
    const size_t sizes[] = {SIZE_MAX - 8, 0xFFFFFF00u, 0xF8000001u};
    for (size_t size : sizes)
    {
        EXPECT_EQ(m_Heap.Allocate(size, 16), nullptr) << size;
    }
    void* p = m_Heap.Allocate(32, 16);
    EXPECT_EQ(m_Heap.Reallocate(p, SIZE_MAX - 8, 16), nullptr);
    EXPECT_TRUE(m_Heap.Contains(p));
    m_Heap.Deallocate(p);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (const CapturedLogLine& line : lines)
    {
        EXPECT_EQ(line.text, "Size overflow in allocator.");
        EXPECT_EQ(line.mode, 0x11u);
    }
    EXPECT_EQ(m_Heap.GetNumberOfAllocations(), 0u);
}

TEST(DynamicHeapAllocatorThreads, WithoutLockingOnlyOtherThreadsLockForContains)
{
    DynamicHeapAllocator heap(kBlockSize, 1024, false, "MainHeap");
    void* p = heap.Allocate(64, 16);
    ASSERT_NE(p, nullptr);

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder(
        [&]
        {
            heap.GetMutex().Lock();
            held = true;
            while (!release)
                std::this_thread::yield();
            heap.GetMutex().Unlock();
        });
    while (!held)
        std::this_thread::yield();

    // The main thread answers while another thread holds the lock.
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_EQ(heap.GetPtrSize(p), 64u);

    std::atomic<bool> answered{false};
    std::thread worker(
        [&]
        {
            EXPECT_TRUE(heap.Contains(p));
            answered = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(answered.load());
    release = true;
    worker.join();
    holder.join();
    EXPECT_TRUE(answered.load());
    heap.Deallocate(p);
}

TEST(DynamicHeapAllocatorThreads, ALockingHeapServesManyThreads)
{
    DynamicHeapAllocator heap(256 * 1024, 1024, true, "ThreadHeap");
    constexpr int kThreads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&heap, &failures, t]
            {
                std::mt19937 random(unsigned(t) * 7919u + 1);
                std::vector<std::pair<uint8_t*, size_t>> live;
                for (int step = 0; step < 1500; ++step)
                {
                    if (live.size() < 40 && (random() % 3 != 0 || live.empty()))
                    {
                        size_t size = random() % 16 == 0 ? 60000 + random() % 100000 : 1 + random() % 1500;
                        uint8_t* p = static_cast<uint8_t*>(heap.Allocate(size, 16 << (random() % 3)));
                        if (!p)
                        {
                            ++failures;
                            continue;
                        }
                        std::memset(p, t, size);
                        live.push_back({p, size});
                        continue;
                    }
                    size_t index = random() % live.size();
                    auto [p, size] = live[index];
                    if (p[0] != uint8_t(t) || p[size - 1] != uint8_t(t) || !heap.Contains(p))
                        ++failures;
                    if (random() % 4 == 0)
                    {
                        size_t newSize = 1 + random() % 3000;
                        uint8_t* q = static_cast<uint8_t*>(heap.Reallocate(p, newSize, 16));
                        if (!q || q[0] != uint8_t(t))
                        {
                            ++failures;
                            continue;
                        }
                        std::memset(q, t, newSize);
                        live[index] = {q, newSize};
                        continue;
                    }
                    heap.Deallocate(p);
                    live.erase(live.begin() + long(index));
                }
                for (auto& [p, size] : live)
                    heap.Deallocate(p);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 256 * 1024u);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}
