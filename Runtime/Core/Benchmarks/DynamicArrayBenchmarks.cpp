// push_back of ints beside std::vector<int> over the C library's heap, both growing from empty: the array
// grows through the engine's heaps (in place where they can), the vector through malloc (always a move).
// The reserved runs compare the appending code alone.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_DynamicArrayPushBack(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        dynamic_array<int> array;
        for (int i = 0; i < count; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DynamicArrayPushBack)->Arg(16)->Arg(1024)->Arg(65536);

void BM_StdVectorPushBack(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        CLibraryVector<int> array;
        for (int i = 0; i < count; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StdVectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);
// One array, its memory reserved once, emptied (keeping the memory) before each pass.
template <typename Array, typename Empty>
void PushBackIntoReserved(benchmark::State& state, Empty empty)
{
    SetUpPlayerMemoryForBenchmarks();
    const int count = int(state.range(0));
    Array array;
    array.reserve(uint32_t(count));
    for (auto _ : state)
    {
        empty(array);
        for (int i = 0; i < count; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DynamicArrayPushBackReserved(benchmark::State& state)
{
    PushBackIntoReserved<dynamic_array<int>>(state, [](dynamic_array<int>& array) { array.resize_uninitialized(0); });
}
BENCHMARK(BM_DynamicArrayPushBackReserved)->Arg(1024);

void BM_StdVectorPushBackReserved(benchmark::State& state)
{
    PushBackIntoReserved<CLibraryVector<int>>(state, [](CLibraryVector<int>& array) { array.clear(); });
}
BENCHMARK(BM_StdVectorPushBackReserved)->Arg(1024);
} // namespace

VELTO_BENCHMARK_PAIR("BM_DynamicArrayPushBack", "BM_StdVectorPushBack");
VELTO_BENCHMARK_PAIR("BM_DynamicArrayPushBackReserved", "BM_StdVectorPushBackReserved");
