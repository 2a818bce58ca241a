// A typical log line through FormatString, beside snprintf into a stack buffer and a std::string (over
// the C library's heap) made from it. The counted run reports allocations per result and their size beside the text
// length.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
#define LOG_LINE_FORMAT "Loading scene '%s' (%d of %d) took %.2f ms, %u objects"
#define LOG_LINE_ARGUMENTS "Assets/Scenes/Level01.scene", 3, 12, 48.125, 1532u

void BM_FormatStringLogLine(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    for (auto _ : state)
    {
        EngineString line = FormatString(LOG_LINE_FORMAT, LOG_LINE_ARGUMENTS);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_FormatStringLogLine);

void BM_SnprintfStdStringLogLine(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    for (auto _ : state)
    {
        char buffer[kFormatStringBufferSize];
        int length = std::snprintf(buffer, sizeof(buffer), LOG_LINE_FORMAT, LOG_LINE_ARGUMENTS);
        CLibraryString line(buffer, size_t(length));
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_SnprintfStdStringLogLine);

void BM_FormatStringLogLineCounted(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CountingAllocator counter;
    size_t length = 0;
    for (auto _ : state)
    {
        EngineString line = detail::FormatStringWithLabel(counter.Label(), LOG_LINE_FORMAT, LOG_LINE_ARGUMENTS);
        length = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["allocations_per_result"] = double(counter.Requests()) / double(state.iterations());
    state.counters["bytes_allocated_minus_length"] = double(counter.lastSize) - double(length);
}
BENCHMARK(BM_FormatStringLogLineCounted);
} // namespace

VELTO_BENCHMARK_PAIR("BM_FormatStringLogLine", "BM_SnprintfStdStringLogLine");
