// Bandwidth of the command stream passing 64 KiB blocks from a writer thread to a reader thread
// through a 1 MiB ring, beside memcpy of the same blocks on one thread.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Threads/CrossThreadCommandStream.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>

namespace
{
constexpr uint32_t kBlock = 64 * 1024;
constexpr uint32_t kRing = 1024 * 1024;
constexpr int kBlocksPerIteration = 64;

void Velto_StreamBlocks(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CrossThreadCommandStream stream(CrossThreadCommandStream::kModeRing, kRing, kLabelDefault);
    CLibraryVector<uint8_t> source(kBlock, 0x5A);
    CLibraryVector<uint8_t> target(kBlock);
    // The reader runs until a block that starts with 0, written after the timed loop, so that the
    // library can choose the iteration count.
    std::thread reader(
        [&]
        {
            do
            {
                std::memcpy(target.data(), stream.GetReadPointer(kBlock), kBlock);
                stream.PublishReads();
            } while (target[0] != 0);
        });
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            std::memcpy(stream.GetWritePointer(kBlock), source.data(), kBlock);
            stream.PublishWrites();
        }
    }
    std::memset(stream.GetWritePointer(kBlock), 0, kBlock);
    stream.PublishWrites();
    reader.join();
    benchmark::DoNotOptimize(target.data());
    state.SetBytesProcessed(state.iterations() * kBlocksPerIteration * int64_t(kBlock));
}
BENCHMARK(Velto_StreamBlocks)->UseRealTime();

void Memcpy_Blocks(benchmark::State& state)
{
    CLibraryVector<uint8_t> source(kBlock, 0x5A);
    CLibraryVector<uint8_t> ring(kRing);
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

VELTO_BENCHMARK_PAIR("Velto_StreamBlocks", "Memcpy_Blocks");
