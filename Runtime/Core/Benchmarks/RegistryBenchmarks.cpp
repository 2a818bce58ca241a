// Invoking a full engine callback list beside a plain loop of calls through function pointers and a loop
// over std::function objects, and an uncontended engine Mutex beside std::recursive_mutex.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Core/Registries/CallbackList.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <mutex>

namespace
{
int g_Counter = 0;

__attribute__((noinline)) void Increment()
{
    benchmark::DoNotOptimize(++g_Counter);
}

void BM_CallbackListInvoke(benchmark::State& state)
{
    static CallbackList<> list;
    list.Clear();
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        list.Register(&Increment);
    for (auto _ : state)
        list.Invoke();
    state.SetItemsProcessed(state.iterations() * kMaxCallback);
}
BENCHMARK(BM_CallbackListInvoke);

void BM_FunctionPointerLoop(benchmark::State& state)
{
    void (*functions[kMaxCallback])();
    for (auto& function : functions)
        function = &Increment;
    benchmark::DoNotOptimize(functions);
    for (auto _ : state)
    {
        for (auto function : functions)
            function();
    }
    state.SetItemsProcessed(state.iterations() * kMaxCallback);
}
BENCHMARK(BM_FunctionPointerLoop);

// The two above alternated in one run, so that both meet the same load and the same warm caches; "ratio"
// is the median of the samples' ratios (the pair of separate runs above moves with the machine's load).
void BM_CallbackListInvokeVsFunctionPointerLoop(benchmark::State& state)
{
    static CallbackList<> list;
    list.Clear();
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        list.Register(&Increment);
    void (*functions[kMaxCallback])();
    for (auto& function : functions)
        function = &Increment;
    benchmark::DoNotOptimize(functions);
    PairedBenchmark pair(state, 64);
    for (auto _ : state)
    {
        pair.Sample([&] { list.Invoke(); },
                    [&]
                    {
                        for (auto function : functions)
                            function();
                    });
    }
    state.SetItemsProcessed(state.iterations() * kMaxCallback * 2 * 64);
}
BENCHMARK(BM_CallbackListInvokeVsFunctionPointerLoop);

void BM_StdFunctionVector(benchmark::State& state)
{
    CLibraryVector<std::function<void()>> functions(kMaxCallback, &Increment);
    for (auto _ : state)
    {
        for (const std::function<void()>& function : functions)
            function();
    }
    state.SetItemsProcessed(state.iterations() * kMaxCallback);
}
BENCHMARK(BM_StdFunctionVector);

void BM_MutexUncontended(benchmark::State& state)
{
    Mutex mutex;
    for (auto _ : state)
    {
        mutex.Lock();
        benchmark::DoNotOptimize(++g_Counter);
        mutex.Unlock();
    }
}
BENCHMARK(BM_MutexUncontended);

void BM_StdRecursiveMutexUncontended(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock();
        benchmark::DoNotOptimize(++g_Counter);
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexUncontended);
} // namespace

VELTO_BENCHMARK_PAIR("BM_CallbackListInvoke", "BM_FunctionPointerLoop");
VELTO_BENCHMARK_PAIR("BM_CallbackListInvoke", "BM_StdFunctionVector", "ratio_std_function");
VELTO_BENCHMARK_PAIR("BM_MutexUncontended", "BM_StdRecursiveMutexUncontended");
