// Four producers and one consumer passing 64-byte messages, through a MessageRing of 64 KB and
// through tbb::concurrent_bounded_queue with room for as many messages. Each iteration starts the
// producers, drains every message on the benchmark thread and joins them; one untimed round first
// takes the one-time costs of the first threads and pages out of the figures.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Jobs/MessageRing.h"

#include <benchmark/benchmark.h>
#include <tbb/concurrent_queue.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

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
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&produce, p]
            {
                Message message;
                message.fill(uint8_t(p));
                for (int i = 0; i < kMessagesPerProducer; ++i)
                    produce(message);
            });
    Message received;
    for (int i = 0; i < kProducers * kMessagesPerProducer; ++i)
        consume(received);
    for (std::thread& producer : producers)
        producer.join();
    benchmark::DoNotOptimize(received);
}

void BM_MessageRing(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    MessageRing ring;
    ring.Init(kRingBytes);
    for (auto _ : state)
    {
        RunProducersAndConsumer(
            [&ring](const Message& message)
            {
                uint32_t* header;
                while ((header = ring.Reserve(kMessageBytes)) == nullptr)
                    std::this_thread::yield();
                ring.Commit(header, message.data(), 0, kMessageBytes);
            },
            [&ring](Message& message)
            {
                while (!ring.Read(message.data()))
                    std::this_thread::yield();
            });
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kMessagesPerProducer);
}

void BM_TbbBoundedQueue(benchmark::State& state)
{
    tbb::concurrent_bounded_queue<Message> queue;
    queue.set_capacity(kQueueCapacity);
    for (auto _ : state)
    {
        RunProducersAndConsumer([&queue](const Message& message) { queue.push(message); },
                                [&queue](Message& message)
                                {
                                    while (!queue.try_pop(message))
                                        std::this_thread::yield();
                                });
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kMessagesPerProducer);
}
} // namespace

BENCHMARK(BM_MessageRing)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TbbBoundedQueue)->UseRealTime()->Unit(benchmark::kMillisecond);
