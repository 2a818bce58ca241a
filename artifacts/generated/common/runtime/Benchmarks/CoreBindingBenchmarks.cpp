// The bindings' costs beside their references in the same run: Time.deltaTime from a script through the
// thunk beside the same body registered without it, registering every built family from its static
// tables beside as many bare registrations of the same pairs, and the fast component lookup beside the
// search into a reused list on a game object of ten components.

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "artifacts/generated/common/runtime/Benchmarks/BindingBenchmarkWorld.h"
#include "artifacts/generated/common/runtime/BindingDescriptors.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace bindingtest;

namespace
{
void RunDeltaTimeLoop(benchmark::State& state, const char* loop)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScriptObject("TimeCases", loop, {&count}));
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DeltaTimeThroughTheBinding(benchmark::State& state)
{
    RunDeltaTimeLoop(state, "DeltaTimeLoop");
}
BENCHMARK(BM_DeltaTimeThroughTheBinding)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The reference: the same body as a bare internal call.
void BM_DeltaTimeBareInternalCall(benchmark::State& state)
{
    RunDeltaTimeLoop(state, "BareDeltaTimeLoop");
}
BENCHMARK(BM_DeltaTimeBareInternalCall)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The registrars of the families this build has, and the pairs they register.
struct BuiltFamilies
{
    std::vector<void (*)()> registrars;
    std::vector<const char*> names;
    std::vector<const void*> functions;
};

const BuiltFamilies& Families()
{
    static const BuiltFamilies families = []
    {
        BuiltFamilies built;
        for (const BindingFamilyDescriptor& family : kCoreBindingFamilies)
        {
            if (family.count == 0)
                continue;
            built.registrars.push_back(GetCoreBindingRegistrars()[family.entry - 1]);
            for (uint32_t row = 0; row < family.count; ++row)
            {
                built.names.push_back(family.rows[row].registeredName);
                built.functions.push_back(RegisteredFunction(family.rows[row].registeredName));
            }
        }
        return built;
    }();
    return families;
}

void BM_RegisterEveryBuiltFamily(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const BuiltFamilies& families = Families();
    const uint32_t before = GetAllocationManager().GetTotalAllocatedMemory();
    for (auto _ : state)
    {
        for (void (*registrar)() : families.registrars)
            registrar();
    }
    state.counters["engine_bytes"] = double(GetAllocationManager().GetTotalAllocatedMemory() - before);
    state.SetItemsProcessed(state.iterations() * int64_t(families.names.size()));
}
BENCHMARK(BM_RegisterEveryBuiltFamily);

// The reference: the same pairs handed to the runtime one by one.
void BM_RegisterTheSamePairsBare(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const BuiltFamilies& families = Families();
    for (auto _ : state)
    {
        for (size_t i = 0; i < families.names.size(); ++i)
            g_MonoFunctions.mono_add_internal_call(families.names[i], families.functions[i]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(families.names.size()));
}
BENCHMARK(BM_RegisterTheSamePairsBare);

// A game object of ten components: the Transform, eight plain behaviours and, last, the script component
// both lookups look for, so each walks the whole list.
MonoObject* TenComponents()
{
    static MonoObject* wrapper = []
    {
        GameObject* gameObject = MakeGameObject("Ten");
        for (int i = 0; i < 8; ++i)
            gameObject->AddComponentInternal(static_cast<Component*>(
                Object::Produce(&CountingBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault)));
        auto* marker =
            static_cast<MonoBehaviour*>(Object::Produce(&MonoBehaviour::s_Type, 0, kLabelBaseObject, kCreateDefault));
        marker->SetScriptFromClass(ScriptClass("Marker"));
        gameObject->AddComponentInternal(marker);
        return WrapperOf(gameObject);
    }();
    return wrapper;
}

void RunLookupLoop(benchmark::State& state, const char* loop)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    MonoObject* target = TenComponents();
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScriptObject("SearchCases", loop, {target, &count}));
    state.SetItemsProcessed(state.iterations() * count);
}

// GetComponent<T>() through GetComponentFastPath; managed_bytes is the managed heap's growth over as many
// calls outside the timing.
void BM_GetComponentFastPath(benchmark::State& state)
{
    RunLookupLoop(state, "FastPathLoop");
    int32_t count = int32_t(state.range(0));
    if (MonoObject* grown = RunScriptObject("SearchCases", "FastPathAllocation", {TenComponents(), &count}))
        state.counters["managed_bytes"] = double(*static_cast<int64_t*>(g_MonoFunctions.mono_object_unbox(grown)));
}
BENCHMARK(BM_GetComponentFastPath)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: GetComponents<T>(list) into one list kept across the calls (GetComponentsInternal).
void BM_GetComponentsIntoAReusedList(benchmark::State& state)
{
    RunLookupLoop(state, "ListLoop");
}
BENCHMARK(BM_GetComponentsIntoAReusedList)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
