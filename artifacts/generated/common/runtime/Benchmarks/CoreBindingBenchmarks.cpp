// The bindings' costs beside their references in the same run: Time.deltaTime from a script through the
// thunk beside the same body registered without it, and registering every built family from its static
// tables beside as many bare registrations of the same pairs.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "artifacts/generated/common/runtime/BindingDescriptors.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace bindingtest;

namespace
{
// The runtime, the scripts and one world, for the whole program.
bool Ready()
{
    static const bool ready = []
    {
        SetUpPlayerMemoryForBenchmarks();
        std::string output;
        if (!StartBindingRuntime(output))
        {
            std::fprintf(stderr, "%s\n", output.c_str());
            return false;
        }
        if (BindingScriptManager() == nullptr)
            return false;
        [[maybe_unused]] static BindingWorld world = StartBindingWorld();
        return true;
    }();
    return ready;
}

void RunDeltaTimeLoop(benchmark::State& state, const char* loop)
{
    if (!Ready())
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
    if (!Ready())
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
    if (!Ready())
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
} // namespace
