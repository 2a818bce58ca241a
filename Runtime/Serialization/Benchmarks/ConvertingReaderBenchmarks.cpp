// The converting reader beside the direct reader, each pair in one benchmark (see PairedBenchmark): one
// object of fifty mixed fields whose stored tree differs by one renamed field, the same object stored
// with the current tree, and arrays of a million floats and of a million vectors stored with the
// expected element type; the direct reader beside memcpy of its bytes for scale.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"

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

const StoredObject& FiftyStoredAsCurrent()
{
    static StoredObject stored = []
    {
        FiftyFields<false> value;
        StoredObject result;
        StoredObject::Store(result, value);
        return result;
    }();
    return stored;
}

// Both sides stay out of line, so that either is one call in the loop and a profile shows each whole.
template <typename T>
[[gnu::noinline]] void ReadDirectOnce(MemoryBlockSource& source, const StoredObject& stored, T& value)
{
    DirectReader reader;
    reader.Init(&source, 0, stored.bytes.size());
    value.Serialize(reader);
    benchmark::DoNotOptimize(reader.End());
}

// As an asset file reads an object whose stored layout differs: a reader per object over the entry's tree.
template <typename T>
[[gnu::noinline]] void ReadConvertingOnce(MemoryBlockSource& source, const StoredObject& stored, T& value)
{
    ConvertingReader reader;
    reader.Init(stored.tree.Root(), 0, stored.bytes.size(), 0, kLabelTempAlloc);
    reader.GetCache().Init(&source, 0, stored.bytes.size());
    reader.Transfer(value, "Base");
    benchmark::DoNotOptimize(reader.GetCache().End());
}

// The converting reader on stored bytes beside the direct reader on the bytes of the current layout.
template <typename Converted, typename Direct>
void CompareReaders(benchmark::State& state, const StoredObject& converted, const StoredObject& direct, uint32_t repeat)
{
    CreateFieldRenameRegistry();
    RegisterFieldRename(Converted::GetSerializedTypeName(), "oldI7", "i7");
    {
        MemoryBlockSource convertedSource(&converted.bytes);
        MemoryBlockSource directSource(&direct.bytes);
        Converted convertedValue;
        Direct directValue;
        PairedBenchmark pair(state, repeat);
        for (auto _ : state)
        {
            pair.Sample([&] { ReadConvertingOnce(convertedSource, converted, convertedValue); },
                        [&] { ReadDirectOnce(directSource, direct, directValue); });
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * repeat * converted.bytes.size());
    }
    DestroyFieldRenameRegistry();
}

// Reads of one small object per sample: enough to dwarf a clock reading, and short enough that a sample
// mostly runs within one scheduler slice on a loaded machine (a longer side would be preempted more often
// than a shorter one, which inflates its wall-clock ratio).
constexpr uint32_t kSmallObjectRepeat = 20;

// The stored tree calls one field by its old name.
void BM_FiftyFieldsConvertingVsDirectOneRename(benchmark::State& state)
{
    CompareReaders<FiftyFields<false>, FiftyFields<true>>(state, FiftyStored(), FiftyStored(), kSmallObjectRepeat);
}
// The stored tree is the current one.
void BM_FiftyFieldsConvertingVsDirectSameTree(benchmark::State& state)
{
    CompareReaders<FiftyFields<false>, FiftyFields<false>>(state, FiftyStoredAsCurrent(), FiftyStoredAsCurrent(),
                                                           kSmallObjectRepeat);
}
void BM_MillionFloatsConvertingVsDirect(benchmark::State& state)
{
    CompareReaders<FloatArray, FloatArray>(state, FloatArrayStored(), FloatArrayStored(), 1);
}
void BM_MillionPointsConvertingVsDirect(benchmark::State& state)
{
    CompareReaders<PointArray, PointArray>(state, PointArrayStored(), PointArrayStored(), 1);
}

// The direct reader beside one memcpy of the same bytes, for scale.
void BM_FiftyFieldsDirectVsMemcpy(benchmark::State& state)
{
    const StoredObject& stored = FiftyStored();
    MemoryBlockSource source(&stored.bytes);
    FiftyFields<true> value;
    std::vector<uint8_t, MallocAllocator<uint8_t>> destination(stored.bytes.size());
    PairedBenchmark pair(state, kSmallObjectRepeat);
    for (auto _ : state)
    {
        pair.Sample([&] { ReadDirectOnce(source, stored, value); },
                    [&] { std::memcpy(destination.data(), stored.bytes.data(), stored.bytes.size()); });
    }
}
} // namespace

BENCHMARK(BM_FiftyFieldsConvertingVsDirectOneRename);
BENCHMARK(BM_FiftyFieldsConvertingVsDirectSameTree);
BENCHMARK(BM_FiftyFieldsDirectVsMemcpy);
BENCHMARK(BM_MillionFloatsConvertingVsDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionPointsConvertingVsDirect)->Unit(benchmark::kMillisecond);
