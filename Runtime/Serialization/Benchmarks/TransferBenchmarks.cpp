// The direct visitors over 64 MiB in memory beside the copies they stand in for, each pair in one
// benchmark (see PairedBenchmark): a byte array and a typeless payload beside one memcpy, 16 M "int"
// fields moved one by one beside the same memcpy, and the byte-swapping reader beside a
// __builtin_bswap32 loop and beside the plain reader.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPayloadSize = 64u << 20;
constexpr uint32_t kIntCount = kPayloadSize / 4;

// Each value fills itself from the stream before timing: the first touch of fresh pages is not the
// visitors' cost.
const dynamic_array<uint8_t>& Stream();

struct ByteArray
{
    dynamic_array<uint8_t> bytes;
    void Prepare() { bytes.assign(Stream().data() + 4, Stream().end()); }
    static const char* GetSerializedTypeName() { return "ByteArray"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(bytes, "bytes");
    }
};

struct Typeless
{
    dynamic_array<uint8_t> bytes;
    void Prepare() { bytes.assign(Stream().data() + 4, Stream().end()); }
    static const char* GetSerializedTypeName() { return "Typeless"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        TransferTypelessBytes(transfer, bytes, "bytes");
    }
};

// Every element is a field of its own, as in a class with 16 M "int" members.
struct IntFields
{
    dynamic_array<int32_t> values;
    void Prepare()
    {
        values.resize_uninitialized(kIntCount);
        std::memcpy(values.data(), Stream().data() + 4, kPayloadSize);
    }
    static const char* GetSerializedTypeName() { return "IntFields"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        int32_t* value = values.data();
        for (uint32_t i = 0; i < kIntCount; ++i)
            transfer.Transfer(value[i], "value");
    }
};

// The stream: a count, then 64 MiB of payload (the count is ignored by the field-by-field form).
const dynamic_array<uint8_t>& Stream()
{
    static dynamic_array<uint8_t> stream = []
    {
        dynamic_array<uint8_t> bytes;
        bytes.resize_uninitialized(kPayloadSize + 4);
        uint32_t count = kPayloadSize;
        std::memcpy(bytes.data(), &count, 4);
        for (uint32_t i = 0; i < kPayloadSize; ++i)
            bytes[4 + i] = uint8_t(i * 31);
        return bytes;
    }();
    return stream;
}

using Bytes = std::vector<uint8_t, MallocAllocator<uint8_t>>;

template <class Reader, class Value>
void ReadOnce(CacheReaderBase& source, Value& value, uint32_t offset, uint32_t flags)
{
    Reader reader(flags, kLabelDefault);
    reader.Init(&source, offset, kPayloadSize + 4 - offset);
    value.Serialize(reader);
    benchmark::DoNotOptimize(reader.End());
}

// Writes into memory the array does not own, with room for the last whole block: the sink neither
// grows it nor shrinks it to the written size, as it would an owned buffer.
template <class Value>
void WriteOnce(Bytes& storage, Value& value)
{
    dynamic_array<uint8_t> buffer;
    buffer.assign_external(storage.data(), uint32_t(storage.size()));
    buffer.resize_uninitialized(0);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer;
    writer.Init(&sink);
    value.Serialize(writer);
    benchmark::DoNotOptimize(writer.Complete());
}

// The payload copied once: what moving its bytes costs at best.
void CopyPayload(Bytes& out)
{
    std::memcpy(out.data(), Stream().data() + 4, kPayloadSize);
}

// Offset 4 starts the field-by-field form after the count.
template <class Value, uint32_t kOffset>
void BM_DirectReader(benchmark::State& state)
{
    Value value;
    value.Prepare();
    MemoryBlockSource source(&Stream());
    Bytes out(kPayloadSize);
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ReadOnce<DirectReader>(source, value, kOffset, 0); }, [&] { CopyPayload(out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK_TEMPLATE(BM_DirectReader, ByteArray, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectReader, Typeless, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectReader, IntFields, 4)->Unit(benchmark::kMillisecond);

template <class Value>
void BM_DirectWriter(benchmark::State& state)
{
    Value value;
    value.Prepare();
    Bytes storage(kPayloadSize + 2 * kMemoryBlockSize);
    Bytes out(kPayloadSize);
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { WriteOnce(storage, value); }, [&] { CopyPayload(out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK_TEMPLATE(BM_DirectWriter, ByteArray)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectWriter, Typeless)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectWriter, IntFields)->Unit(benchmark::kMillisecond);

// The byte-swapping reader beside a __builtin_bswap32 loop over the same words.
void BM_SwappingDirectReaderIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.Prepare();
    MemoryBlockSource source(&Stream());
    std::vector<uint32_t, MallocAllocator<uint32_t>> out(kIntCount);
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample([&] { ReadOnce<SwappingDirectReader>(source, value, 4, kSerializeSwapByteOrder); },
                    [&]
                    {
                        const uint8_t* in = Stream().data() + 4;
                        for (uint32_t i = 0; i < kIntCount; ++i)
                        {
                            uint32_t word;
                            std::memcpy(&word, in + i * 4, 4);
                            out[i] = __builtin_bswap32(word);
                        }
                    });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_SwappingDirectReaderIntFields16M)->Unit(benchmark::kMillisecond);

// The swapping reader beside the plain one on the same fields: what reversing the bytes adds.
void BM_SwappingVsPlainDirectReaderIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.Prepare();
    MemoryBlockSource source(&Stream());
    PairedBenchmark pair(state);
    for (auto _ : state)
    {
        pair.Sample([&] { ReadOnce<SwappingDirectReader>(source, value, 4, kSerializeSwapByteOrder); },
                    [&] { ReadOnce<DirectReader>(source, value, 4, 0); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_SwappingVsPlainDirectReaderIntFields16M)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_DirectReader<ByteArray, 0>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectReader<Typeless, 0>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectReader<IntFields, 4>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<ByteArray>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<Typeless>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<IntFields>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_SwappingDirectReaderIntFields16M", "BM_Bswap32Loop16M");
