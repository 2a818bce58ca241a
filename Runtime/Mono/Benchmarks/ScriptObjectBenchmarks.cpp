// Binding script behaviours of one class beside creating and constructing the same managed objects
// bare, and building one class's message record beside looking every slot's name up with the runtime.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/Tests/Support/ScriptObjectTypes.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kBehaviourCount = 1000;
constexpr const char* kScriptsAssembly = "VeltoMonoTestScripts.dll";

MonoClass* BenchmarkClass(const char* name)
{
    return g_MonoFunctions.mono_class_from_name(TestScriptsImage(), "ScriptBenchmarks", name);
}

// The script asset of BoundScript and behaviours without game object, made once.
struct BehaviourWorld
{
    MonoScript* script = nullptr;
    std::vector<MonoBehaviour*> behaviours;
};

BehaviourWorld* World()
{
    static BehaviourWorld* world = []() -> BehaviourWorld*
    {
        MonoManager* manager = BenchmarkEngineTypesReady();
        if (manager == nullptr)
            return nullptr;
        CreateManagedAttributeManager();
        enginetypes::RegisterScriptObjectTypes();
        auto* made = new BehaviourWorld;
        made->script = enginetypes::Make<MonoScript>();
        made->script->SetNames(EngineString("BoundScript"), EngineString("ScriptBenchmarks"),
                               EngineString(kScriptsAssembly));
        made->script->AwakeAfterLoad(0);
        if (made->script->GetManagedClass() == nullptr)
            return nullptr;
        InsertScriptSorted(manager->GetScripts(), made->script);
        for (int i = 0; i < kBehaviourCount; ++i)
            made->behaviours.push_back(enginetypes::Make<MonoBehaviour>());
        return made;
    }();
    return world;
}

// Reference: the managed objects themselves, created and constructed by the runtime.
void BM_RuntimeObjectNewAndInit_1000(benchmark::State& state)
{
    if (World() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    MonoClass* klass = BenchmarkClass("BoundScript");
    MonoDomain* domain = g_MonoFunctions.mono_domain_get();
    for (auto _ : state)
    {
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            MonoObject* object = g_MonoFunctions.mono_object_new(domain, klass);
            g_MonoFunctions.mono_runtime_object_init(object);
            benchmark::DoNotOptimize(object);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_RuntimeObjectNewAndInit_1000);

// Each behaviour takes the script: one shared record, an instance made, constructed and bound. The
// release between passes is not timed.
void BM_BindBehavioursOfOneClass_1000(benchmark::State& state)
{
    BehaviourWorld* world = World();
    if (world == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    const InstanceID script = world->script->GetInstanceID();
    for (auto _ : state)
    {
        for (MonoBehaviour* behaviour : world->behaviours)
            behaviour->SetScript(script);
        state.PauseTiming();
        for (MonoBehaviour* behaviour : world->behaviours)
        {
            behaviour->ReleaseManagedInstance();
            behaviour->SetScriptIDInternal(0);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BindBehavioursOfOneClass_1000);

// Reference: one runtime lookup per named fixed slot and per engine message for scripts, by name.
void BM_RuntimeLookupOfEverySlotName_60Methods(benchmark::State& state)
{
    if (World() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    MonoClass* klass = BenchmarkClass("SixtyMethods");
    std::vector<const char*> names;
    for (int32_t slot = 0; slot < kScriptMessageSlotCount; ++slot)
    {
        if (const char* name = GetScriptMessageSlotName(slot))
            names.push_back(name);
    }
    for (const MessageDescriptor* message : GetMessageList())
    {
        if ((message->options & MessageOptionToScripts) != 0)
            names.push_back(message->name);
    }
    for (auto _ : state)
    {
        for (const char* name : names)
            benchmark::DoNotOptimize(g_MonoFunctions.mono_class_get_method_from_name(klass, name, -1));
    }
    state.counters["lookups"] = double(names.size());
}
BENCHMARK(BM_RuntimeLookupOfEverySlotName_60Methods);

void BM_BuildScriptCache_60Methods(benchmark::State& state)
{
    if (World() == nullptr)
        return state.SkipWithError("the runtime or the test scripts did not load");
    MonoClass* klass = BenchmarkClass("SixtyMethods");
    for (auto _ : state)
    {
        MonoScriptCache* cache = AllocateMonoScriptCache(klass, 0);
        BuildMonoScriptCache(*cache, klass, nullptr);
        benchmark::DoNotOptimize(cache->methods.data());
        DestroyMonoScriptCache(cache);
    }
}
BENCHMARK(BM_BuildScriptCache_60Methods);
} // namespace

VELTO_BENCHMARK_PAIR("BM_BindBehavioursOfOneClass_1000", "BM_RuntimeObjectNewAndInit_1000");
VELTO_BENCHMARK_PAIR("BM_BuildScriptCache_60Methods", "BM_RuntimeLookupOfEverySlotName_60Methods");
