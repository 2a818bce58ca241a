// Script logging beside the engine's own log call of the same text (the console writing to a file), and a
// caps getter and AsyncOperation.isDone beside a bare internal call that answers a constant.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "artifacts/generated/common/runtime/ApplicationBindings.h"
#include "artifacts/generated/common/runtime/Benchmarks/BindingBenchmarkWorld.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace bindingtest;

namespace
{
constexpr const char* kForty = "The player logged forty characters here.";
static_assert(sizeof("The player logged forty characters here.") == 41, "forty characters");

// Both log benchmarks write to the same file, which holds every line.
bool LogToFile()
{
    static const bool ready = []
    {
        if (!BindingBenchmarkWorldReady())
            return false;
        const std::string path = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                                 "/velto-binding-log-benchmark.txt";
        SetLogFile(path.c_str());
        return true;
    }();
    return ready;
}

void BM_DebugLogFromScript(benchmark::State& state)
{
    if (!LogToFile())
        return state.SkipWithError("the runtime did not start");
    MonoString* text = CreateManagedString(kForty);
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunScriptObject("ApplicationBenchmarkLoops", "DebugLogLoop", {text, &count}));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DebugLogFromScript)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: the engine's log call with the script entry's mode, file and line.
void BM_LogMessageFromNative(benchmark::State& state)
{
    if (!LogToFile())
        return state.SkipWithError("the runtime did not start");
    const int32_t count = int32_t(state.range(0));
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
            LogMessage(kForty, 0, "artifacts/generated/common/runtime/DebugBindings.gen", 51, 0x400 | 0x4000);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LogMessageFromNative)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
VELTO_BENCHMARK_PAIR("BM_DebugLogFromScript", "BM_LogMessageFromNative");

void RunLoop(benchmark::State& state, const char* loop, MonoObject* target)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    int32_t count = int32_t(state.range(0));
    for (auto _ : state)
    {
        if (target != nullptr)
            benchmark::DoNotOptimize(RunScriptObject("ApplicationBenchmarkLoops", loop, {target, &count}));
        else
            benchmark::DoNotOptimize(RunScriptObject("ApplicationBenchmarkLoops", loop, {&count}));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SystemInfoCapsGetter(benchmark::State& state)
{
    RunLoop(state, "CapsGetterLoop", nullptr);
}
BENCHMARK(BM_SystemInfoCapsGetter)->Arg(5000000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AsyncOperationIsDone(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    // One operation for the program's life, held by its wrapper, which a pinned handle keeps.
    static MonoObject* wrapper = []
    {
        MonoObject* made = CreateManagedObject(GetCachedManagedClasses()->asyncOperation);
        SetManagedObjectNativePointer(made, CreateUserAuthorizationOperation());
        g_MonoFunctions.mono_gchandle_new(made, 1);
        return made;
    }();
    RunLoop(state, "IsDoneLoop", wrapper);
}
BENCHMARK(BM_AsyncOperationIsDone)->Arg(5000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference of both: an internal call answering a constant.
void BM_BareConstantCall(benchmark::State& state)
{
    RunLoop(state, "BareConstantLoop", nullptr);
}
BENCHMARK(BM_BareConstantCall)->Arg(5000000)->Iterations(3)->Unit(benchmark::kMillisecond);
VELTO_BENCHMARK_PAIR("BM_SystemInfoCapsGetter", "BM_BareConstantCall");
VELTO_BENCHMARK_PAIR("BM_AsyncOperationIsDone", "BM_BareConstantCall");
} // namespace
