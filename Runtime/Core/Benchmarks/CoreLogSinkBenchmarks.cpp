// Formatting a report through the core sink, beside a bare snprintf of the same text: the sink's cost
// over the formatting itself is one atomic load and an indirect call.

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
void DiscardingSink(CoreLogChannel, uint32_t, const char* text, const char*, int32_t)
{
    benchmark::DoNotOptimize(text);
}

void BM_CoreLogReportFormat(benchmark::State& state)
{
    CoreLogSinkFunction previous = SetCoreLogSink(&DiscardingSink);
    for (auto _ : state)
        CoreLogReportFormat(kLogModeSevereError, "", 0,
                            "Could not allocate memory: System out of memory! (%u bytes, label %d)", 123456u, 5);
    SetCoreLogSink(previous);
}
BENCHMARK(BM_CoreLogReportFormat);

void BM_Snprintf(benchmark::State& state)
{
    char buffer[kCoreLogSinkBufferSize];
    for (auto _ : state)
    {
        std::snprintf(buffer, sizeof(buffer), "Could not allocate memory: System out of memory! (%u bytes, label %d)",
                      123456u, 5);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Snprintf);
} // namespace

VELTO_BENCHMARK_PAIR("BM_CoreLogReportFormat", "BM_Snprintf");
