// The round trip of object cloning through 256-byte blocks (write into a MemoryBlockStream, read back
// through a MemoryBlockReader) beside the same bytes appended to a std::vector and copied out.

#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Streams/MemoryBlockReader.h"
#include "Runtime/Serialization/Streams/MemoryBlockStream.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPayloadSize = 1u << 20;

const std::vector<uint8_t>& Payload()
{
    static std::vector<uint8_t> payload = []
    {
        std::vector<uint8_t> bytes(kPayloadSize);
        for (uint32_t i = 0; i < kPayloadSize; ++i)
            bytes[i] = uint8_t(i * 31);
        return bytes;
    }();
    return payload;
}

void BM_VectorAppendAndMemcpy1MiB(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = Payload();
    std::vector<uint8_t> out(kPayloadSize);
    CLibraryVector<uint8_t> buffer;
    for (auto _ : state)
    {
        buffer.clear();
        buffer.insert(buffer.end(), payload.begin(), payload.end());
        std::memcpy(out.data(), buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_VectorAppendAndMemcpy1MiB)->Unit(benchmark::kMicrosecond);

void BM_MemoryBlockStreamRoundTrip1MiB(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = Payload();
    std::vector<uint8_t> out(kPayloadSize);
    // One stream per cloning operation, reused for each object, as the cloning code does.
    MemoryBlockStream stream(kLabelTempAlloc, 256);
    for (auto _ : state)
    {
        BlockCacheWriter writer;
        writer.Init(&stream);
        writer.WriteBytes(payload.data(), kPayloadSize);
        writer.Complete();

        MemoryBlockReader blocks(stream.GetBlocks(), int32_t(stream.GetFileSize()), kMemoryBlockStreamBlockSize);
        BlockCacheReader reader;
        reader.Init(&blocks, 0, stream.GetFileSize());
        reader.ReadDirect(out.data(), kPayloadSize);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_MemoryBlockStreamRoundTrip1MiB)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_MemoryBlockStreamRoundTrip1MiB", "BM_VectorAppendAndMemcpy1MiB");
