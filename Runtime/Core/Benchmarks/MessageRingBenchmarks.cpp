// Four producers and one consumer passing 64-byte messages, through a MessageRing of 64 KB and
// through tbb::concurrent_bounded_queue with room for as many messages. Each iteration starts the
// producers, drains every message on the benchmark thread and joins them; one untimed round first
// takes the one-time costs of the first threads and pages out of the figures.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Jobs/MessageRing.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryThread.h"

#include <benchmark/benchmark.h>
#include <tbb/concurrent_queue.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
constexpr int kProducers = 4;
constexpr int kMessagesPerProducer = 2000;
constexpr uint32_t kRingBytes = 65536;
constexpr uint32_t kMessageBytes = 64;
// A ring message takes its header too.
constexpr int kQueueCapacity = int(kRingBytes / (kMessageBytes + 4));

using Message = std::array<uint8_t, kMessageBytes>;

template <typename Produce, typename Consume>
void RunProducersAndConsumer(Produce produce, Consume consume)
{
    auto producer = [&produce](int p)
    {
        return CLibraryThread(
            [&produce, p]
            {
                Message message;
                message.fill(uint8_t(p));
                for (int i = 0; i < kMessagesPerProducer; ++i)
                    produce(message);
            });
    };
    CLibraryThread producers[kProducers] = {producer(0), producer(1), producer(2), producer(3)};
    static_assert(kProducers == 4);
    Message received;
    for (int i = 0; i < kProducers * kMessagesPerProducer; ++i)
        consume(received);
    for (CLibraryThread& thread : producers)
        thread.join();
    benchmark::DoNotOptimize(received);
}

void BM_MessageRing(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    MessageRing ring;
    ring.Init(kRingBytes);
    auto produce = [&ring](const Message& message)
    {
        uint32_t* header;
        while ((header = ring.Reserve(kMessageBytes)) == nullptr)
            std::this_thread::yield();
        ring.Commit(header, message.data(), 0, kMessageBytes);
    };
    auto consume = [&ring](Message& message)
    {
        while (!ring.Read(message.data()))
            std::this_thread::yield();
    };
    RunProducersAndConsumer(produce, consume);
    for (auto _ : state)
        RunProducersAndConsumer(produce, consume);
    state.SetItemsProcessed(state.iterations() * kProducers * kMessagesPerProducer);
}

void BM_TbbBoundedQueue(benchmark::State& state)
{
    tbb::concurrent_bounded_queue<Message> queue;
    queue.set_capacity(kQueueCapacity);
    auto produce = [&queue](const Message& message) { queue.push(message); };
    auto consume = [&queue](Message& message)
    {
        while (!queue.try_pop(message))
            std::this_thread::yield();
    };
    RunProducersAndConsumer(produce, consume);
    for (auto _ : state)
        RunProducersAndConsumer(produce, consume);
    state.SetItemsProcessed(state.iterations() * kProducers * kMessagesPerProducer);
}
} // namespace

BENCHMARK(BM_MessageRing)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TbbBoundedQueue)->UseRealTime()->Unit(benchmark::kMillisecond);

VELTO_BENCHMARK_PAIR("BM_MessageRing", "BM_TbbBoundedQueue");
