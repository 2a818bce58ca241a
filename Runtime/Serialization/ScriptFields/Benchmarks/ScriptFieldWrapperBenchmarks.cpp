// Wrapper-class fields and the serialization callback beside their references in the same run: the
// same style bytes read into a vector of native records, a curve moved by its own transfer alone, and a
// bare runtime invoke of the callback.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ModuleInterfaces/IMGUIModuleInterface.h"
#include "Runtime/Serialization/ScriptFields/GUIStyleTransfer.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldWorld.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr uint32_t kStyles = 100;
constexpr uint32_t kCurveKeys = 100;

MonoClass* Case(const char* name)
{
    return FindManagedClass(scriptfieldtest::kScriptsAssembly, "ScriptFieldCases", name);
}

class BenchmarkIMGUI : public IMGUIModuleInterface
{
public:
    MonoClass* GetGUIStyleClass() override { return Case("BenchStyle"); }
};

// The style row needs the module before the tables are built.
bool WorldReady()
{
    static BenchmarkIMGUI imgui;
    static const bool ready = []
    {
        if (!BenchmarkRuntimeReady())
            return false;
        SetModuleInterface(&imgui);
        return scriptfieldtest::PrepareScriptFieldWorld();
    }();
    return ready;
}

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

template <class Visit>
dynamic_array<uint8_t> Written(Visit visit)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    MemoryBlockSink sink(&bytes);
    DirectWriter writer(0);
    writer.Init(&sink);
    visit(writer);
    writer.Complete();
    return bytes;
}

// A hundred styles, each with a name.
dynamic_array<uint8_t> StyleArrayBytes()
{
    return Written(
        [](DirectWriter& writer)
        {
            writer.WriteArraySize(kStyles);
            for (uint32_t i = 0; i < kStyles; ++i)
            {
                GUIStyle style;
                style.m_Name = "button";
                style.m_FontSize = int32_t(i);
                guistyletransfer::StyleBody body{&style};
                writer.Transfer(body, "data");
            }
            writer.Align();
        });
}

void BM_ScriptFields_DirectReadGUIStyle100(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted styles("BenchStyles");
    dynamic_array<uint8_t> bytes = StyleArrayBytes();
    MemoryBlockSource source(&bytes);
    for (auto _ : state)
    {
        DirectReader reader;
        reader.Init(&source, 0, bytes.size());
        TransferScriptFields(reader, styles.object, styles.klass, styles.cache);
        reader.End();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStyles);
}
BENCHMARK(BM_ScriptFields_DirectReadGUIStyle100);

// Reference: the same bytes into a vector of native records.
void BM_Engine_DirectReadGUIStyleVector100(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StyleArrayBytes();
    MemoryBlockSource source(&bytes);
    for (auto _ : state)
    {
        DirectReader reader;
        reader.Init(&source, 0, bytes.size());
        std::vector<GUIStyle, CLibraryAllocator<GUIStyle>> records(reader.ReadArraySize());
        for (GUIStyle& record : records)
        {
            guistyletransfer::StyleBody body{&record};
            reader.Transfer(body, "data");
        }
        reader.Align();
        reader.End();
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStyles);
}
BENCHMARK(BM_Engine_DirectReadGUIStyleVector100);

AnimationCurve HundredKeyCurve()
{
    AnimationCurve curve;
    for (uint32_t i = 0; i < kCurveKeys; ++i)
        curve.m_Curve.push_back(Keyframe(float(i), float(i % 7), 0.25f, -0.25f));
    return curve;
}

// Written and read back into the same field: after the first read the field's curve object stays, and
// the counter shows how many reads made a new one.
void BM_ScriptFields_CurveRoundTrip100Keys(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted holder("CurveHolder");
    MonoClassField* field = mono_class_get_field_from_name(holder.klass, "curve");
    MonoObject*& slot =
        *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(holder.object) + mono_field_get_offset(field));
    slot = CreateManagedObjectAndConstructOrLog(GetCachedManagedClasses()->animationCurve);
    *static_cast<AnimationCurve*>(GetManagedObjectNativePointer(slot)) = HundredKeyCurve();
    int64_t newObjects = 0;
    for (auto _ : state)
    {
        dynamic_array<uint8_t> bytes = Written(
            [&](DirectWriter& writer) { TransferScriptFields(writer, holder.object, holder.klass, holder.cache); });
        MonoObject* before = slot;
        MemoryBlockSource source(&bytes);
        DirectReader reader;
        reader.Init(&source, 0, bytes.size());
        TransferScriptFields(reader, holder.object, holder.klass, holder.cache);
        reader.End();
        newObjects += slot != before;
    }
    state.counters["newObjects"] = double(newObjects);
}
BENCHMARK(BM_ScriptFields_CurveRoundTrip100Keys);

// Reference: the curve's own transfer, written and read back.
void BM_Engine_CurveRoundTrip100Keys(benchmark::State& state)
{
    AnimationCurve curve = HundredKeyCurve();
    for (auto _ : state)
    {
        dynamic_array<uint8_t> bytes = Written([&](DirectWriter& writer) { writer.Transfer(curve, "curve"); });
        MemoryBlockSource source(&bytes);
        DirectReader reader;
        reader.Init(&source, 0, bytes.size());
        reader.Transfer(curve, "curve");
        reader.End();
        benchmark::DoNotOptimize(curve.m_Curve.data());
    }
}
BENCHMARK(BM_Engine_CurveRoundTrip100Keys);

// One after-reading callback command, run as the list runner runs it.
void BM_ScriptFields_OnAfterDeserializeCommand(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted told("ToldEmpty");
    const ScriptFieldCommandArray* commands = GetScriptFieldCommands(told.cache, {kScriptVisitorDirectReader, 0});
    const ScriptFieldCommand* after = nullptr;
    for (const ScriptFieldCommand& command : *commands)
        after = command.callAfterDeserialize ? &command : after;
    if (after == nullptr)
        return state.SkipWithError("no callback command");
    DirectReader reader;
    ScriptFieldCursor cursor{after, after + 1, after + 1, 0, 1};
    ScriptFieldRunContext context{{1, told.object, told.klass, -1}, &cursor, &reader, nullptr};
    for (auto _ : state)
        after->execute(*after, context);
}
BENCHMARK(BM_ScriptFields_OnAfterDeserializeCommand);

// Reference: the runtime's invoke of the same method on the same object.
void BM_Mono_RuntimeInvokeOnAfterDeserialize(benchmark::State& state)
{
    if (!WorldReady())
        return state.SkipWithError("the managed runtime did not start");
    Scripted told("ToldEmpty");
    MonoMethod* method = g_MonoFunctions.mono_class_get_method_from_name(told.klass, "OnAfterDeserialize", 0);
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        g_MonoFunctions.mono_runtime_invoke(method, told.object, nullptr, &exception);
        benchmark::DoNotOptimize(exception);
    }
}
BENCHMARK(BM_Mono_RuntimeInvokeOnAfterDeserialize);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ScriptFields_DirectReadGUIStyle100", "BM_Engine_DirectReadGUIStyleVector100");
VELTO_BENCHMARK_PAIR("BM_ScriptFields_CurveRoundTrip100Keys", "BM_Engine_CurveRoundTrip100Keys");
VELTO_BENCHMARK_PAIR("BM_ScriptFields_OnAfterDeserializeCommand", "BM_Mono_RuntimeInvokeOnAfterDeserialize");
