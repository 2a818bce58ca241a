// Script-field transfers beside their references in the same run: an engine Serialize of the same
// twenty scalars, and memcpy of the array bytes.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldWorld.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kElements = 10000;

bool WorldReady()
{
    static const bool ready = BenchmarkRuntimeReady() && scriptfieldtest::PrepareScriptFieldWorld();
    return ready;
}

MonoClass* Case(const char* name)
{
    return FindManagedClass(scriptfieldtest::kScriptsAssembly, "ScriptFieldCases", name);
}

// The engine's own form of the twenty fields.
struct TwentyScalars
{
    int32_t i[10];
    float f[10];
    static const char* GetSerializedTypeName() { return "Twenty"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kInts[] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
        static const char* const kFloats[] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
        for (int n = 0; n < 10; ++n)
            transfer.Transfer(i[n], kInts[n]);
        for (int n = 0; n < 10; ++n)
            transfer.Transfer(f[n], kFloats[n]);
    }
};

struct Scripted
{
    explicit Scripted(const char* name)
        : klass(Case(name)), object(CreateManagedObjectAndConstructOrLog(klass)),
          cache(AllocateMonoScriptCache(klass, 0))
    {
    }
    ~Scripted() { DestroyMonoScriptCache(cache); }
    MonoClass* klass;
    MonoObject* object;
    MonoScriptCache* cache;
};

template <class Reader>
void ReadScripted(dynamic_array<uint8_t>& bytes, MemoryBlockSource& source, const Scripted& scripted)
{
    Reader reader;
    reader.Init(&source, 0, bytes.size());
    TransferScriptFields(reader, scripted.object, scripted.klass, scripted.cache);
    reader.End();
}

void BM_ScriptFields_DirectRead20Scalars(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted twenty("Twenty");
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    bytes.resize(80, 1);
    MemoryBlockSource source(&bytes);
    for (auto _ : state)
        ReadScripted<DirectReader>(bytes, source, twenty);
    benchmark::DoNotOptimize(twenty.object);
}
BENCHMARK(BM_ScriptFields_DirectRead20Scalars);

// Reference: the same bytes through a hand-written engine Serialize.
void BM_Engine_DirectRead20Scalars(benchmark::State& state)
{
    TwentyScalars value{};
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    bytes.resize(80, 1);
    MemoryBlockSource source(&bytes);
    for (auto _ : state)
    {
        DirectReader reader;
        reader.Init(&source, 0, bytes.size());
        reader.Transfer(value, "Base");
        reader.End();
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Engine_DirectRead20Scalars);

// The byte-swapping reader builds, runs and frees a list on every call.
void BM_ScriptFields_SwappedRead20Scalars(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted twenty("Twenty");
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    bytes.resize(80, 1);
    MemoryBlockSource source(&bytes);
    for (auto _ : state)
        ReadScripted<SwappingDirectReader>(bytes, source, twenty);
}
BENCHMARK(BM_ScriptFields_SwappedRead20Scalars);

// Bulk's stream: one array of elementBytes-sized elements, the other empty. Re-reading it keeps the
// array there; the counter shows how many reads had to make a new one.
void ReadBulk(benchmark::State& state, bool points, uint32_t elementBytes)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted bulk("Bulk");
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    bytes.resize(8 + kElements * elementBytes, 0);
    const uint32_t count = kElements;
    std::memcpy(bytes.data() + (points ? 4 : 0), &count, 4);
    MemoryBlockSource source(&bytes);
    const uint32_t fieldOffset =
        mono_field_get_offset(mono_class_get_field_from_name(bulk.klass, points ? "points" : "floats"));
    ReadScripted<DirectReader>(bytes, source, bulk);
    int64_t newArrays = 0;
    for (auto _ : state)
    {
        void* before = *reinterpret_cast<void**>(reinterpret_cast<char*>(bulk.object) + fieldOffset);
        ReadScripted<DirectReader>(bytes, source, bulk);
        newArrays += *reinterpret_cast<void**>(reinterpret_cast<char*>(bulk.object) + fieldOffset) != before;
    }
    state.counters["newArrays"] = double(newArrays);
    state.SetBytesProcessed(int64_t(state.iterations()) * kElements * elementBytes);
}

void BM_ScriptFields_DirectReadFloatArray10000(benchmark::State& state)
{
    ReadBulk(state, false, 4);
}
BENCHMARK(BM_ScriptFields_DirectReadFloatArray10000);

void BM_ScriptFields_DirectReadVector3Array10000(benchmark::State& state)
{
    ReadBulk(state, true, 12);
}
BENCHMARK(BM_ScriptFields_DirectReadVector3Array10000);

// References: the element bytes copied with memcpy.
void MemcpyElements(benchmark::State& state, uint32_t elementBytes)
{
    std::vector<uint8_t> from(kElements * elementBytes, 1), to(kElements * elementBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kElements * elementBytes);
}
void BM_Memcpy_FloatArray10000(benchmark::State& state)
{
    MemcpyElements(state, 4);
}
BENCHMARK(BM_Memcpy_FloatArray10000);
void BM_Memcpy_Vector3Array10000(benchmark::State& state)
{
    MemcpyElements(state, 12);
}
BENCHMARK(BM_Memcpy_Vector3Array10000);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ScriptFields_DirectRead20Scalars", "BM_Engine_DirectRead20Scalars");
VELTO_BENCHMARK_PAIR("BM_ScriptFields_SwappedRead20Scalars", "BM_Engine_DirectRead20Scalars");
VELTO_BENCHMARK_PAIR("BM_ScriptFields_DirectReadFloatArray10000", "BM_Memcpy_FloatArray10000");
VELTO_BENCHMARK_PAIR("BM_ScriptFields_DirectReadVector3Array10000", "BM_Memcpy_Vector3Array10000");
