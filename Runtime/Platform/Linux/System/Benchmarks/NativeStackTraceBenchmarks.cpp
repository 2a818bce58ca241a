// GetStacktrace beside the C library's backtrace + backtrace_symbols over the same depth, and
// CaptureStackTrace of 32 frames beside libunwind's own capture.

#include "Runtime/Platform/Linux/System/NativeStackTrace.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <libunwind.h>

namespace
{
void BM_GetStacktrace(benchmark::State& state)
{
    for (auto _ : state)
    {
        EngineString trace = GetStacktrace(0);
        benchmark::DoNotOptimize(trace.c_str());
    }
}
BENCHMARK(BM_GetStacktrace);

// libunwind also exports a backtrace; the reference is the C library's own.
using BacktraceFunction = int (*)(void**, int);
BacktraceFunction CLibraryBacktrace()
{
    static BacktraceFunction s_Function = []
    {
        void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        void* symbol = library != nullptr ? dlsym(library, "backtrace") : nullptr;
        return symbol != nullptr ? reinterpret_cast<BacktraceFunction>(symbol) : &backtrace;
    }();
    return s_Function;
}

void BM_ReferenceBacktraceSymbols(benchmark::State& state)
{
    BacktraceFunction capture = CLibraryBacktrace();
    for (auto _ : state)
    {
        void* frames[kMaxBacktraceFrames];
        int count = capture(frames, kMaxBacktraceFrames);
        char** lines = backtrace_symbols(frames, count);
        benchmark::DoNotOptimize(lines);
        std::free(lines);
    }
}
BENCHMARK(BM_ReferenceBacktraceSymbols);

void BM_CaptureStackTrace32(benchmark::State& state)
{
    void* output[32];
    for (auto _ : state)
        benchmark::DoNotOptimize(CaptureStackTrace(output, 32, 0));
}
BENCHMARK(BM_CaptureStackTrace32);

void BM_ReferenceUnwBacktrace32(benchmark::State& state)
{
    void* output[32];
    for (auto _ : state)
        benchmark::DoNotOptimize(unw_backtrace(output, 31));
}
BENCHMARK(BM_ReferenceUnwBacktrace32);
} // namespace

namespace
{
// The capture alone, to tell the capture's share from the formatting's.
void BM_ReferenceCLibraryCaptureOnly(benchmark::State& state)
{
    BacktraceFunction capture = CLibraryBacktrace();
    void* frames[kMaxBacktraceFrames];
    for (auto _ : state)
        benchmark::DoNotOptimize(capture(frames, kMaxBacktraceFrames));
}
BENCHMARK(BM_ReferenceCLibraryCaptureOnly);

void BM_UnwCaptureOnly(benchmark::State& state)
{
    void* frames[kMaxBacktraceFrames];
    for (auto _ : state)
        benchmark::DoNotOptimize(unw_backtrace(frames, kMaxBacktraceFrames));
}
BENCHMARK(BM_UnwCaptureOnly);
} // namespace

VELTO_BENCHMARK_PAIR("BM_GetStacktrace", "BM_ReferenceBacktraceSymbols");
VELTO_BENCHMARK_PAIR("BM_CaptureStackTrace32", "BM_ReferenceUnwBacktrace32");
VELTO_BENCHMARK_PAIR("BM_UnwCaptureOnly", "BM_ReferenceCLibraryCaptureOnly");
