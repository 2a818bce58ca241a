// Bandwidth of the command stream passing 64 KiB blocks from a writer thread to a reader thread
// through a 1 MiB ring, beside memcpy of the same blocks on one thread.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Threads/CrossThreadCommandStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kBlock = 64 * 1024;
constexpr uint32_t kRing = 1024 * 1024;
constexpr int kBlocksPerIteration = 64;

void Velto_StreamBlocks(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, kRing, kLabelDefault);
    std::vector<uint8_t> source(kBlock, 0x5A);
    std::vector<uint8_t> target(kBlock);
    const int64_t total = int64_t(state.max_iterations) * kBlocksPerIteration;
    std::thread reader(
        [&]
        {
            for (int64_t i = 0; i < total; ++i)
            {
                std::memcpy(target.data(), stream.GetReadPointer(kBlock), kBlock);
                stream.PublishReads();
            }
        });
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            std::memcpy(stream.GetWritePointer(kBlock), source.data(), kBlock);
            stream.PublishWrites();
        }
    }
    reader.join();
    benchmark::DoNotOptimize(target.data());
    state.SetBytesProcessed(state.iterations() * kBlocksPerIteration * int64_t(kBlock));
}
BENCHMARK(Velto_StreamBlocks)->Iterations(40)->UseRealTime();

void Memcpy_Blocks(benchmark::State& state)
{
    std::vector<uint8_t> source(kBlock, 0x5A);
    std::vector<uint8_t> ring(kRing);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            std::memcpy(ring.data() + (uint32_t(i) * kBlock) % kRing, source.data(), kBlock);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * kBlocksPerIteration * int64_t(kBlock));
}
BENCHMARK(Memcpy_Blocks)->UseRealTime();
} // namespace
