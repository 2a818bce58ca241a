// Raising through the internal-call thunk beside the runtime's own raise from a bare internal call, the
// thunk's cost on a call that does not raise, and the filtered method lookup beside the runtime's.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
void ThroughThunk()
{
    RaiseInvalidOperationException("bench");
}

// The reference: the runtime unwinds straight out of a call registered without the thunk.
void ThroughRuntime()
{
    g_MonoFunctions.mono_raise_exception(g_MonoFunctions.mono_exception_from_name_msg(
        g_MonoFunctions.mono_get_corlib(), "System", "InvalidOperationException", "bench"));
}

int32_t Plain(int32_t a)
{
    return a + 1;
}

bool Ready()
{
    static const bool started = []
    {
        // One runtime per process: the other benchmarks of the program may have started it.
        if (!IsMonoRuntimeInitialized())
        {
            SetUpPlayerMemoryForBenchmarks();
            if (!StartTestRuntime(kScriptingRuntimeLatest))
                return false;
        }
        RegisterInternalCall<&ThroughThunk>("VeltoTests.RaiseBench::ThroughThunk");
        g_MonoFunctions.mono_add_internal_call("VeltoTests.RaiseBench::ThroughRuntime",
                                               reinterpret_cast<const void*>(&ThroughRuntime));
        RegisterInternalCall<&Plain>("VeltoTests.RaiseBench::PlainThunk");
        g_MonoFunctions.mono_add_internal_call("VeltoTests.RaiseBench::PlainBare",
                                               reinterpret_cast<const void*>(&Plain));
        return TestScriptsImage() != nullptr;
    }();
    return started;
}

void RunLoop(benchmark::State& state, const char* method, bool thunk, int32_t count)
{
    if (!Ready())
        return state.SkipWithError("the runtime did not start");
    MonoMethod* loop = TestScriptMethod("RaiseBench", method, 2);
    int32_t thunkFlag = thunk ? 1 : 0;
    void* arguments[] = {&count, &thunkFlag};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(g_MonoFunctions.mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RaiseThroughThunk(benchmark::State& state)
{
    RunLoop(state, "Raise", true, 20);
}
BENCHMARK(BM_RaiseThroughThunk);

void BM_RaiseThroughRuntime(benchmark::State& state)
{
    RunLoop(state, "Raise", false, 20);
}
BENCHMARK(BM_RaiseThroughRuntime);

void BM_PlainCallThroughThunk(benchmark::State& state)
{
    RunLoop(state, "Plain", true, 1000);
}
BENCHMARK(BM_PlainCallThroughThunk);

void BM_PlainCallBare(benchmark::State& state)
{
    RunLoop(state, "Plain", false, 1000);
}
BENCHMARK(BM_PlainCallBare);

void BM_FindManagedMethod_LastOf50(benchmark::State& state)
{
    if (!Ready())
        return state.SkipWithError("the runtime did not start");
    MonoClass* klass = TestScriptClass("FiftyMethods");
    for (auto _ : state)
        benchmark::DoNotOptimize(FindManagedMethod(klass, "M49", -1, kManagedMethodThisClassOnly).method);
}
BENCHMARK(BM_FindManagedMethod_LastOf50);

// Reference: the runtime's own lookup by name.
void BM_RuntimeMethodFromName_LastOf50(benchmark::State& state)
{
    if (!Ready())
        return state.SkipWithError("the runtime did not start");
    MonoClass* klass = TestScriptClass("FiftyMethods");
    for (auto _ : state)
        benchmark::DoNotOptimize(g_MonoFunctions.mono_class_get_method_from_name(klass, "M49", -1));
}
BENCHMARK(BM_RuntimeMethodFromName_LastOf50);
} // namespace

VELTO_BENCHMARK_PAIR("BM_RaiseThroughThunk", "BM_RaiseThroughRuntime");
VELTO_BENCHMARK_PAIR("BM_PlainCallThroughThunk", "BM_PlainCallBare");
VELTO_BENCHMARK_PAIR("BM_FindManagedMethod_LastOf50", "BM_RuntimeMethodFromName_LastOf50");
