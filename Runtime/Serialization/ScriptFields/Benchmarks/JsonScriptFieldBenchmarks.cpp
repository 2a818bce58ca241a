// Script objects as JSON beside RapidJSON used directly over the C library's malloc (not the engine's):
//   ToJson20Fields     WriteObjectToJson of the twenty scalars of Twenty, as the bindings call it (with
//                      the list the module keeps for the class) beside Writer<StringBuffer> writing the
//                      same members (target: at most 3 times); the counter listShare is what building the
//                      kind-8 list for every call would add, as a share of one call;
//   Overwrite20Fields  OverwriteObjectFromJson of that text beside ParseInsitu of a copy and twenty
//                      FindMember reads (at most 3 times);
//   ToJsonFloats, ToJsonPoints  writing float[10000] and Vector3[10000] (a view of the managed array)
//                      beside Writer writing the same numbers (at most 1.5 times); reading them back
//                      (one copy into the managed array) for information.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/JsonSerializationModule.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldWorld.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kElements = 10000;
const char* const kNames[20] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9",
                                "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};

bool WorldReady()
{
    static const bool ready = []
    {
        if (!BenchmarkRuntimeReady() || !scriptfieldtest::PrepareScriptFieldWorld())
            return false;
        CreateJsonHandlerTables();
        return true;
    }();
    return ready;
}

MonoClass* Case(const char* name)
{
    return FindManagedClass(scriptfieldtest::kScriptsAssembly, "ScriptFieldCases", name);
}

MonoObject* NewTwenty()
{
    MonoClass* klass = Case("Twenty");
    MonoObject* object = CreateManagedObjectAndConstructOrLog(klass);
    auto* fields = reinterpret_cast<char*>(object) + mono_field_get_offset(mono_class_get_field_from_name(klass, "i0"));
    for (int n = 0; n < 10; ++n)
        reinterpret_cast<int32_t*>(fields)[n] = 1000 * n + 7;
    auto* floats = reinterpret_cast<float*>(reinterpret_cast<char*>(object) +
                                            mono_field_get_offset(mono_class_get_field_from_name(klass, "f0")));
    for (int n = 0; n < 10; ++n)
        floats[n] = 0.25f * float(n) + 1.5f;
    return object;
}

void BM_Json_ToJson20Fields(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    MonoObject* twenty = NewTwenty();
    EngineString out(kLabelTempAlloc);
    for (auto _ : state)
    {
        WriteObjectToJson(twenty, out, false, 0);
        benchmark::DoNotOptimize(out.c_str());
    }
    // What building the list anew would add to one call, timed apart.
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(kScriptVisitorJsonWriter);
    constexpr int kRounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
    {
        ScriptFieldCommandList list;
        AppendClassCommands(*table, {kScriptVisitorJsonWriter, 0}, Case("Twenty"), list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    const auto middle = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        WriteObjectToJson(twenty, out, false, 0);
    const auto end = std::chrono::steady_clock::now();
    state.counters["listShare"] = double((middle - start).count()) / double((end - middle).count());
}
BENCHMARK(BM_Json_ToJson20Fields);

void BM_RapidJson_Write20Members(benchmark::State& state)
{
    int32_t ints[10];
    float floats[10];
    for (int n = 0; n < 10; ++n)
    {
        ints[n] = 1000 * n + 7;
        floats[n] = 0.25f * float(n) + 1.5f;
    }
    rapidjson::CrtAllocator base;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer(&base);
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, &base);
        writer.StartObject();
        for (int n = 0; n < 10; ++n)
        {
            writer.Key(kNames[n]);
            writer.Int(ints[n]);
        }
        for (int n = 0; n < 10; ++n)
        {
            writer.Key(kNames[10 + n]);
            writer.Double(double(floats[n]));
        }
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_RapidJson_Write20Members);

std::string TwentyText()
{
    EngineString out;
    WriteObjectToJson(NewTwenty(), out, false, 0);
    return out.c_str();
}

void BM_Json_Overwrite20Fields(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    MonoObject* twenty = NewTwenty();
    const std::string text = TwentyText();
    EngineString error(kLabelTempAlloc);
    for (auto _ : state)
        OverwriteObjectFromJson(text.data(), uint32_t(text.size()), twenty, error, 0);
    benchmark::DoNotOptimize(twenty);
}
BENCHMARK(BM_Json_Overwrite20Fields);

using ReferenceDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::CrtAllocator>;

void BM_RapidJson_ParseInsitu20FindMember(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    const std::string text = TwentyText();
    std::vector<char> buffer(text.size() + 1);
    int32_t ints[10];
    float floats[10];
    rapidjson::CrtAllocator base;
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), text.c_str(), buffer.size());
        rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator> pool(4096, &base);
        ReferenceDocument document(&pool, 256, &base);
        document.ParseInsitu(buffer.data());
        for (int n = 0; n < 10; ++n)
        {
            auto member = document.FindMember(kNames[n]);
            ints[n] = member != document.MemberEnd() ? member->value.GetInt() : 0;
        }
        for (int n = 0; n < 10; ++n)
        {
            auto member = document.FindMember(kNames[10 + n]);
            floats[n] = member != document.MemberEnd() ? float(member->value.GetDouble()) : 0.0f;
        }
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(floats);
    }
}
BENCHMARK(BM_RapidJson_ParseInsitu20FindMember);

// Bulk with one of its arrays filled (kElements elements of components floats each).
MonoObject* NewBulk(bool points)
{
    MonoClass* klass = Case("Bulk");
    MonoObject* bulk = CreateManagedObjectAndConstructOrLog(klass);
    MonoClass* elementClass = mono_class_from_mono_type(
        mono_field_get_type(mono_class_get_field_from_name(klass, points ? "points" : "floats")));
    const int32_t components = points ? 3 : 1;
    MonoClass* element = g_MonoFunctions.mono_class_get_element_class(elementClass);
    MonoArray* array = CreateManagedArray(element, 4 * components, kElements);
    auto* values = static_cast<float*>(ManagedArrayFirstElementAddress(array));
    for (uint32_t i = 0; i < kElements * uint32_t(components); ++i)
        values[i] = 0.5f * float(i % 1000) + 0.125f;
    *reinterpret_cast<MonoArray**>(reinterpret_cast<char*>(bulk) + mono_field_get_offset(mono_class_get_field_from_name(
                                                                       klass, points ? "points" : "floats"))) = array;
    return bulk;
}

void WriteBulk(benchmark::State& state, bool points)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    MonoObject* bulk = NewBulk(points);
    EngineString out(kLabelTempAlloc);
    for (auto _ : state)
    {
        WriteObjectToJson(bulk, out, false, 0);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
void BM_Json_ToJsonFloats(benchmark::State& state)
{
    WriteBulk(state, false);
}
BENCHMARK(BM_Json_ToJsonFloats)->Unit(benchmark::kMicrosecond);
void BM_Json_ToJsonPoints(benchmark::State& state)
{
    WriteBulk(state, true);
}
BENCHMARK(BM_Json_ToJsonPoints)->Unit(benchmark::kMicrosecond);

void RapidJsonBulk(benchmark::State& state, bool points)
{
    std::vector<float> values(kElements * (points ? 3 : 1));
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = 0.5f * float(i % 1000) + 0.125f;
    rapidjson::CrtAllocator base;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer(&base);
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, &base);
        writer.StartObject();
        writer.Key(points ? "points" : "floats");
        writer.StartArray();
        for (uint32_t i = 0; i < kElements; ++i)
        {
            if (points)
            {
                writer.StartObject();
                writer.Key("x");
                writer.Double(double(values[3 * i]));
                writer.Key("y");
                writer.Double(double(values[3 * i + 1]));
                writer.Key("z");
                writer.Double(double(values[3 * i + 2]));
                writer.EndObject();
            }
            else
            {
                writer.Double(double(values[i]));
            }
        }
        writer.EndArray();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
void BM_RapidJson_WriteFloats(benchmark::State& state)
{
    RapidJsonBulk(state, false);
}
BENCHMARK(BM_RapidJson_WriteFloats)->Unit(benchmark::kMicrosecond);
void BM_RapidJson_WritePoints(benchmark::State& state)
{
    RapidJsonBulk(state, true);
}
BENCHMARK(BM_RapidJson_WritePoints)->Unit(benchmark::kMicrosecond);

void ReadBulk(benchmark::State& state, bool points)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    MonoObject* bulk = NewBulk(points);
    EngineString text(kLabelTempAlloc);
    WriteObjectToJson(bulk, text, false, 0);
    EngineString error(kLabelTempAlloc);
    for (auto _ : state)
        OverwriteObjectFromJson(text.c_str(), text.size(), bulk, error, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
void BM_Json_ReadFloats(benchmark::State& state)
{
    ReadBulk(state, false);
}
BENCHMARK(BM_Json_ReadFloats)->Unit(benchmark::kMicrosecond);
void BM_Json_ReadPoints(benchmark::State& state)
{
    ReadBulk(state, true);
}
BENCHMARK(BM_Json_ReadPoints)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_Json_ToJson20Fields", "BM_RapidJson_Write20Members");
VELTO_BENCHMARK_PAIR("BM_Json_Overwrite20Fields", "BM_RapidJson_ParseInsitu20FindMember");
VELTO_BENCHMARK_PAIR("BM_Json_ToJsonFloats", "BM_RapidJson_WriteFloats");
VELTO_BENCHMARK_PAIR("BM_Json_ToJsonPoints", "BM_RapidJson_WritePoints");
