// push_back of ints beside std::vector<int>, both growing from empty through the same heaps.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/DynamicArray.h"

#include <benchmark/benchmark.h>

#include <vector>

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
        std::vector<int> array;
        for (int i = 0; i < count; ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StdVectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);
} // namespace
