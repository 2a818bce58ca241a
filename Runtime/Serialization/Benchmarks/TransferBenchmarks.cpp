// The direct visitors over 64 MiB in memory beside the copies they stand in for: a byte array and a
// typeless payload beside one memcpy, 16 M "int" fields moved one by one beside the same memcpy, and
// the byte-swapping reader beside the plain one and a __builtin_bswap32 loop.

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

template <class Reader = DirectReader, class Value>
void ReadLoop(benchmark::State& state, Value& value, uint32_t offset, uint32_t flags = 0)
{
    const dynamic_array<uint8_t>& stream = Stream();
    MemoryBlockSource source(&stream);
    for (auto _ : state)
    {
        Reader reader(flags, kLabelDefault);
        reader.Init(&source, offset, kPayloadSize + 4 - offset);
        value.Serialize(reader);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}

template <class Value>
void WriteLoop(benchmark::State& state, Value& value)
{
    // Memory the array does not own, with room for the last whole block: the sink neither grows it
    // nor shrinks it to the written size, as it would an owned buffer.
    std::vector<uint8_t> storage(kPayloadSize + 2 * kMemoryBlockSize);
    dynamic_array<uint8_t> buffer;
    buffer.assign_external(storage.data(), uint32_t(storage.size()));
    for (auto _ : state)
    {
        buffer.resize_uninitialized(0);
        MemoryBlockSink sink(&buffer);
        DirectWriter writer;
        writer.Init(&sink);
        value.Serialize(writer);
        benchmark::DoNotOptimize(writer.Complete());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}

void BM_TransferMemcpy64MiB(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stream = Stream();
    std::vector<uint8_t> out(kPayloadSize);
    for (auto _ : state)
    {
        std::memcpy(out.data(), stream.data() + 4, kPayloadSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_TransferMemcpy64MiB)->Unit(benchmark::kMillisecond);

// Offset 4 starts the field-by-field form after the count.
template <class Value, uint32_t kOffset>
void BM_DirectReader(benchmark::State& state)
{
    Value value;
    value.Prepare();
    ReadLoop(state, value, kOffset);
}
BENCHMARK_TEMPLATE(BM_DirectReader, ByteArray, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectReader, Typeless, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectReader, IntFields, 4)->Unit(benchmark::kMillisecond);

template <class Value>
void BM_DirectWriter(benchmark::State& state)
{
    Value value;
    value.Prepare();
    WriteLoop(state, value);
}
BENCHMARK_TEMPLATE(BM_DirectWriter, ByteArray)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectWriter, Typeless)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirectWriter, IntFields)->Unit(benchmark::kMillisecond);

void BM_SwappingDirectReaderIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.Prepare();
    ReadLoop<SwappingDirectReader>(state, value, 4, kSerializeSwapByteOrder);
}
BENCHMARK(BM_SwappingDirectReaderIntFields16M)->Unit(benchmark::kMillisecond);

void BM_Bswap32Loop16M(benchmark::State& state)
{
    const dynamic_array<uint8_t>& stream = Stream();
    std::vector<uint32_t> out(kIntCount);
    for (auto _ : state)
    {
        const uint8_t* in = stream.data() + 4;
        for (uint32_t i = 0; i < kIntCount; ++i)
        {
            uint32_t word;
            std::memcpy(&word, in + i * 4, 4);
            out[i] = __builtin_bswap32(word);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_Bswap32Loop16M)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_DirectReader<ByteArray, 0>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectReader<Typeless, 0>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectReader<IntFields, 4>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<ByteArray>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<Typeless>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_DirectWriter<IntFields>", "BM_TransferMemcpy64MiB");
VELTO_BENCHMARK_PAIR("BM_SwappingDirectReaderIntFields16M", "BM_Bswap32Loop16M");
