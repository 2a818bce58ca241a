// The converting reader beside the direct reader on the same bytes, with memcpy of those bytes for
// scale: one object of fifty mixed fields whose stored tree differs by one renamed field, and arrays of
// a million floats and of a million vectors stored with the expected element type.

#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace convertingtest;

namespace
{
const char* const kIntNames[] = {"i0",  "i1",  "i2",  "i3",  "i4",  "i5",  "i6",  "i7",  "i8",  "i9",
                                 "i10", "i11", "i12", "i13", "i14", "i15", "i16", "i17", "i18", "i19"};
const char* const kFloatNames[] = {"f0", "f1", "f2",  "f3",  "f4",  "f5",  "f6", "f7",
                                   "f8", "f9", "f10", "f11", "f12", "f13", "f14"};
const char* const kByteNames[] = {"b0", "b1", "b2", "b3"};
const char* const kStringNames[] = {"s0", "s1", "s2"};
const char* const kArrayNames[] = {"a0", "a1", "a2"};
const char* const kVectorNames[] = {"v0", "v1", "v2", "v3", "v4"};

// Fifty fields: 20 ints, 15 floats, 4 bytes (aligned), 3 strings, 3 int arrays and 5 vectors. The
// stored twin calls the eighth int "oldI7".
template <bool kOldNames>
struct FiftyFields
{
    int32_t ints[20] = {};
    float floats[15] = {};
    uint8_t bytes[4] = {};
    EngineString strings[3];
    dynamic_array<int32_t> arrays[3] = {dynamic_array<int32_t>(kLabelTempAlloc),
                                        dynamic_array<int32_t>(kLabelTempAlloc),
                                        dynamic_array<int32_t>(kLabelTempAlloc)};
    Vector3 vectors[5];
    static const char* GetSerializedTypeName() { return "FiftyFields"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        for (int i = 0; i < 20; ++i)
            transfer.Transfer(ints[i], kOldNames && i == 7 ? "oldI7" : kIntNames[i]);
        for (int i = 0; i < 15; ++i)
            transfer.Transfer(floats[i], kFloatNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(bytes[i], kByteNames[i]);
        transfer.Align();
        for (int i = 0; i < 3; ++i)
            transfer.Transfer(strings[i], kStringNames[i]);
        for (int i = 0; i < 3; ++i)
            transfer.Transfer(arrays[i], kArrayNames[i]);
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(vectors[i], kVectorNames[i]);
    }
};

// One array "values" of T.
template <typename T>
struct ArrayOf
{
    dynamic_array<T> values{kLabelTempAlloc};
    static const char* GetSerializedTypeName() { return "ArrayOf"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};
using FloatArray = ArrayOf<float>;
using PointArray = ArrayOf<Vector3f>;

const StoredObject& FiftyStored()
{
    static StoredObject stored = []
    {
        FiftyFields<true> value;
        for (int i = 0; i < 20; ++i)
            value.ints[i] = i * 3;
        for (int i = 0; i < 15; ++i)
            value.floats[i] = float(i) * 0.5f;
        value.strings[0] = EngineString("first");
        value.strings[1] = EngineString("second string");
        value.strings[2] = EngineString("third");
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 8; ++j)
                value.arrays[i].push_back(i * 8 + j);
        }
        StoredObject result;
        StoredObject::Store(result, value);
        return result;
    }();
    return stored;
}

// A million elements, element i made by make(i).
template <typename T, typename Make>
StoredObject MillionElements(Make make)
{
    ArrayOf<T> value;
    value.values.resize(1u << 20);
    for (uint32_t i = 0; i < value.values.size(); ++i)
        value.values[i] = make(i);
    StoredObject result;
    StoredObject::Store(result, value);
    return result;
}

const StoredObject& FloatArrayStored()
{
    static StoredObject stored = MillionElements<float>([](uint32_t i) { return float(i); });
    return stored;
}

const StoredObject& PointArrayStored()
{
    static StoredObject stored = MillionElements<Vector3f>([](uint32_t i) { return Vector3f(float(i), 1.0f, 2.0f); });
    return stored;
}

template <typename T>
void ReadDirect(benchmark::State& state, const StoredObject& stored)
{
    MemoryBlockSource source(&stored.bytes);
    T value;
    for (auto _ : state)
    {
        DirectReader reader;
        reader.Init(&source, 0, stored.bytes.size());
        value.Serialize(reader);
        benchmark::DoNotOptimize(reader.End());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stored.bytes.size());
}

template <typename T>
void ReadConverting(benchmark::State& state, const StoredObject& stored)
{
    CreateFieldRenameRegistry();
    RegisterFieldRename(T::GetSerializedTypeName(), "oldI7", "i7");
    MemoryBlockSource source(&stored.bytes);
    T value;
    for (auto _ : state)
    {
        ConvertingReader reader;
        reader.Init(stored.tree.Root(), 0, stored.bytes.size(), 0, kLabelTempAlloc);
        reader.GetCache().Init(&source, 0, stored.bytes.size());
        reader.Transfer(value, "Base");
        benchmark::DoNotOptimize(reader.GetCache().End());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stored.bytes.size());
    DestroyFieldRenameRegistry();
}

void Copy(benchmark::State& state, const StoredObject& stored)
{
    std::vector<uint8_t> destination(stored.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), stored.bytes.data(), stored.bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stored.bytes.size());
}

void BM_FiftyFieldsMemcpy(benchmark::State& state)
{
    Copy(state, FiftyStored());
}
void BM_FiftyFieldsDirectReader(benchmark::State& state)
{
    ReadDirect<FiftyFields<true>>(state, FiftyStored());
}
void BM_FiftyFieldsConvertingReaderOneRename(benchmark::State& state)
{
    ReadConverting<FiftyFields<false>>(state, FiftyStored());
}
void BM_MillionFloatsMemcpy(benchmark::State& state)
{
    Copy(state, FloatArrayStored());
}
void BM_MillionFloatsDirectReader(benchmark::State& state)
{
    ReadDirect<FloatArray>(state, FloatArrayStored());
}
void BM_MillionFloatsConvertingReader(benchmark::State& state)
{
    ReadConverting<FloatArray>(state, FloatArrayStored());
}
void BM_MillionPointsDirectReader(benchmark::State& state)
{
    ReadDirect<PointArray>(state, PointArrayStored());
}
void BM_MillionPointsConvertingReader(benchmark::State& state)
{
    ReadConverting<PointArray>(state, PointArrayStored());
}
} // namespace

BENCHMARK(BM_FiftyFieldsMemcpy);
BENCHMARK(BM_FiftyFieldsDirectReader);
BENCHMARK(BM_FiftyFieldsConvertingReaderOneRename);
BENCHMARK(BM_MillionFloatsMemcpy);
BENCHMARK(BM_MillionFloatsDirectReader);
BENCHMARK(BM_MillionFloatsConvertingReader);
BENCHMARK(BM_MillionPointsDirectReader);
BENCHMARK(BM_MillionPointsConvertingReader);

VELTO_BENCHMARK_PAIR("BM_FiftyFieldsDirectReader", "BM_FiftyFieldsMemcpy");
VELTO_BENCHMARK_PAIR("BM_FiftyFieldsConvertingReaderOneRename", "BM_FiftyFieldsDirectReader");
VELTO_BENCHMARK_PAIR("BM_MillionFloatsDirectReader", "BM_MillionFloatsMemcpy");
VELTO_BENCHMARK_PAIR("BM_MillionFloatsConvertingReader", "BM_MillionFloatsDirectReader");
VELTO_BENCHMARK_PAIR("BM_MillionPointsConvertingReader", "BM_MillionPointsDirectReader");
