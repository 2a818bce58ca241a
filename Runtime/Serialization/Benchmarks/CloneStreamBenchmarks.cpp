// The round trip of object cloning through 256-byte blocks (write into a MemoryBlockStream, read back
// through a MemoryBlockReader) beside the same bytes copied into a buffer with room and copied out
// again, in one benchmark (see PairedBenchmark).

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Streams/MemoryBlockReader.h"
#include "Runtime/Serialization/Streams/MemoryBlockStream.h"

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

using Bytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

void BM_MemoryBlockStreamRoundTrip1MiB(benchmark::State& state)
{
    const std::vector<uint8_t>& payload = Payload();
    Bytes out(kPayloadSize);
    Bytes buffer(kPayloadSize);
    // One stream per cloning operation, reused for each object, as the cloning code does.
    MemoryBlockStream stream(kLabelTempAlloc, 256);
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample(
            [&]
            {
                BlockCacheWriter writer;
                writer.Init(&stream);
                writer.WriteBytes(payload.data(), kPayloadSize);
                writer.Complete();

                MemoryBlockReader blocks(stream.GetBlocks(), int32_t(stream.GetFileSize()),
                                         kMemoryBlockStreamBlockSize);
                BlockCacheReader reader;
                reader.Init(&blocks, 0, stream.GetFileSize());
                reader.ReadDirect(out.data(), kPayloadSize);
                benchmark::DoNotOptimize(reader.End());
            },
            [&]
            {
                // Appending to a vector with room is one copy in, and reading it back one copy out.
                std::memcpy(buffer.data(), payload.data(), kPayloadSize);
                std::memcpy(out.data(), buffer.data(), kPayloadSize);
            });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_MemoryBlockStreamRoundTrip1MiB)->Unit(benchmark::kMicrosecond);
} // namespace
