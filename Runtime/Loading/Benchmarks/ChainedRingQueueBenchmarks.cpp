// A million 4- and 12-byte entries handed from one thread to another through the chained ring queue,
// beside a std::deque under a std::mutex (over malloc, not the player's allocator): the queue should be
// at least three times as fast. The queue lives across iterations, so the counter "grownBytes" shows
// any block growth after the first (warm-up) iteration: 0 means no allocation once warm. Both consumers
// yield when they find nothing, so neither spins against its producer on a shared processor.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Loading/ChainedRingQueue.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryThread.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
constexpr uint32_t kEntryCount = 1000000;

template <uint32_t kSize>
struct Entry
{
    uint32_t words[kSize / 4];
};

template <uint32_t kSize>
void ChainedRingQueueTwoThreads(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    ChainedRingQueue<kSize> queue(kSize == 4 ? 4096 : 12288, kLabelSerialization);
    uint32_t capacityAfterWarmUp = 0;
    bool first = true;
    uint64_t sum = 0;
    for (auto _ : state)
    {
        CLibraryThread producer(
            [&]
            {
                Entry<kSize> entry{};
                for (uint32_t i = 0; i < kEntryCount; ++i)
                {
                    entry.words[0] = i;
                    while (!queue.Push(&entry))
                        std::this_thread::yield();
                }
            });
        for (uint32_t received = 0; received < kEntryCount;)
        {
            Entry<kSize> entry;
            if (!queue.TryPop(&entry))
            {
                std::this_thread::yield();
                continue;
            }
            sum += entry.words[0];
            ++received;
        }
        producer.join();
        if (first)
        {
            capacityAfterWarmUp = queue.GetTotalCapacity();
            first = false;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["grownBytes"] = double(queue.GetTotalCapacity()) - double(capacityAfterWarmUp);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntryCount);
}

template <uint32_t kSize>
void DequeUnderMutexTwoThreads(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::deque<Entry<kSize>, MallocAllocator<Entry<kSize>>> queue;
    std::mutex mutex;
    uint64_t sum = 0;
    for (auto _ : state)
    {
        CLibraryThread producer(
            [&]
            {
                Entry<kSize> entry{};
                for (uint32_t i = 0; i < kEntryCount; ++i)
                {
                    entry.words[0] = i;
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(entry);
                }
            });
        for (uint32_t received = 0; received < kEntryCount;)
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (queue.empty())
            {
                lock.unlock();
                std::this_thread::yield();
                continue;
            }
            sum += queue.front().words[0];
            queue.pop_front();
            ++received;
        }
        producer.join();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntryCount);
}

BENCHMARK_TEMPLATE(ChainedRingQueueTwoThreads, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(DequeUnderMutexTwoThreads, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(ChainedRingQueueTwoThreads, 12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(DequeUnderMutexTwoThreads, 12)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("ChainedRingQueueTwoThreads<4>", "DequeUnderMutexTwoThreads<4>");
VELTO_BENCHMARK_PAIR("ChainedRingQueueTwoThreads<12>", "DequeUnderMutexTwoThreads<12>");
