// The direct visitors over 64 MiB in memory beside the copies they stand in for: a byte array and a
// typeless payload beside one memcpy, 16 M "int" fields moved one by one beside the same memcpy, and
// the byte-swapping reader beside the plain one and a __builtin_bswap32 loop.

#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryBlockSource.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPayloadSize = 64u << 20;
constexpr uint32_t kIntCount = kPayloadSize / 4;

struct ByteArray
{
    dynamic_array<uint8_t> bytes;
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
    static const char* GetSerializedTypeName() { return "IntFields"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        int32_t* value = values.data();
        for (uint32_t i = 0; i < kIntCount; ++i)
            transfer.Transfer(value[i], "value");
    }
};

// Destinations are filled before timing: the first touch of fresh pages is not the visitors' cost.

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

template <class Value>
void ReadLoop(benchmark::State& state, Value& value, uint32_t offset)
{
    const dynamic_array<uint8_t>& stream = Stream();
    MemoryBlockSource source(&stream);
    for (auto _ : state)
    {
        DirectReader reader(0, kLabelDefault);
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

void BM_DirectReaderByteArray64MiB(benchmark::State& state)
{
    ByteArray value;
    value.bytes.resize(kPayloadSize, 0);
    ReadLoop(state, value, 0);
}
BENCHMARK(BM_DirectReaderByteArray64MiB)->Unit(benchmark::kMillisecond);

void BM_DirectReaderTypeless64MiB(benchmark::State& state)
{
    Typeless value;
    value.bytes.resize(kPayloadSize, 0);
    ReadLoop(state, value, 0);
}
BENCHMARK(BM_DirectReaderTypeless64MiB)->Unit(benchmark::kMillisecond);

void BM_DirectWriterByteArray64MiB(benchmark::State& state)
{
    ByteArray value;
    value.bytes.assign(Stream().data() + 4, Stream().data() + 4 + kPayloadSize);
    WriteLoop(state, value);
}
BENCHMARK(BM_DirectWriterByteArray64MiB)->Unit(benchmark::kMillisecond);

void BM_DirectWriterTypeless64MiB(benchmark::State& state)
{
    Typeless value;
    value.bytes.assign(Stream().data() + 4, Stream().data() + 4 + kPayloadSize);
    WriteLoop(state, value);
}
BENCHMARK(BM_DirectWriterTypeless64MiB)->Unit(benchmark::kMillisecond);

void BM_DirectReaderIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.values.resize(kIntCount, 0);
    ReadLoop(state, value, 4);
}
BENCHMARK(BM_DirectReaderIntFields16M)->Unit(benchmark::kMillisecond);

void BM_DirectWriterIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.values.resize_uninitialized(kIntCount);
    std::memcpy(value.values.data(), Stream().data() + 4, kPayloadSize);
    WriteLoop(state, value);
}
BENCHMARK(BM_DirectWriterIntFields16M)->Unit(benchmark::kMillisecond);

void BM_SwappingDirectReaderIntFields16M(benchmark::State& state)
{
    IntFields value;
    value.values.resize(kIntCount, 0);
    const dynamic_array<uint8_t>& stream = Stream();
    MemoryBlockSource source(&stream);
    for (auto _ : state)
    {
        SwappingDirectReader reader(kSerializeSwapByteOrder, kLabelDefault);
        reader.Init(&source, 4, kPayloadSize);
        value.Serialize(reader);
        benchmark::DoNotOptimize(reader.End());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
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
