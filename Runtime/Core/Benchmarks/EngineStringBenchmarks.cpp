// Building a text one character at a time and copying short and medium texts, beside std::string over
// the C library's heap (the program's operator new is labelled, so the reference string has an allocator
// of its own). The counted copy reports allocations per copy.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CountingAllocator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kBuiltLength = 1024;
const char kSource[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?";

template <typename String>
void AppendCharacters(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    for (auto _ : state)
    {
        String text;
        for (int i = 0; i < kBuiltLength; ++i)
            text.push_back(kSource[i & 63]);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kBuiltLength);
}

void BM_EngineStringAppendCharacters(benchmark::State& state)
{
    AppendCharacters<EngineString>(state);
}
BENCHMARK(BM_EngineStringAppendCharacters);

void BM_StdStringAppendCharacters(benchmark::State& state)
{
    AppendCharacters<CLibraryString>(state);
}
BENCHMARK(BM_StdStringAppendCharacters);

void BM_EngineStringCopy(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    EngineString source(kSource, uint32_t(state.range(0)));
    for (auto _ : state)
    {
        EngineString copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_EngineStringCopy)->Arg(15)->Arg(64);

void BM_StdStringCopy(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CLibraryString source(kSource, size_t(state.range(0)));
    for (auto _ : state)
    {
        CLibraryString copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy)->Arg(15)->Arg(64);

// One string, its memory reserved once and emptied before each pass: the appending code alone.
template <typename String>
void AppendCharactersReserved(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    String text;
    text.reserve(kBuiltLength);
    for (auto _ : state)
    {
        text.clear();
        for (int i = 0; i < kBuiltLength; ++i)
            text.push_back(kSource[i & 63]);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kBuiltLength);
}

void BM_EngineStringAppendCharactersReserved(benchmark::State& state)
{
    AppendCharactersReserved<EngineString>(state);
}
BENCHMARK(BM_EngineStringAppendCharactersReserved);

void BM_StdStringAppendCharactersReserved(benchmark::State& state)
{
    AppendCharactersReserved<CLibraryString>(state);
}
BENCHMARK(BM_StdStringAppendCharactersReserved);

// The copy takes its source's label, so the counting allocator sees every allocation of the copies.
void BM_EngineStringCopyCounted(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CountingAllocator counter;
    EngineString source(kSource, uint32_t(state.range(0)), counter.Label());
    counter.ResetCounts();
    for (auto _ : state)
    {
        EngineString copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["allocations_per_copy"] = double(counter.Requests()) / double(state.iterations());
}
BENCHMARK(BM_EngineStringCopyCounted)->Arg(1)->Arg(15)->Arg(16);
} // namespace

VELTO_BENCHMARK_PAIR("BM_EngineStringAppendCharacters", "BM_StdStringAppendCharacters");
VELTO_BENCHMARK_PAIR("BM_EngineStringCopy", "BM_StdStringCopy");
VELTO_BENCHMARK_PAIR("BM_EngineStringAppendCharactersReserved", "BM_StdStringAppendCharactersReserved");
