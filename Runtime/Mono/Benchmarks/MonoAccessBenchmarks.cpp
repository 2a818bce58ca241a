// The access layer beside the plain ways of doing the same through the runtime, in one process that
// starts the latest runtime over the test data folder on first use.

#include "Runtime/Mono/Benchmarks/BenchmarkRuntime.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

namespace
{
MonoString* AsciiString200()
{
    static MonoString* string = []
    {
        char text[201];
        std::memset(text, 'a', 200);
        text[200] = '\0';
        return CreateManagedString(text);
    }();
    return string;
}

void BM_ManagedStringToUtf8_Ascii200(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady())
        return state.SkipWithError("the runtime did not start");
    MonoString* string = AsciiString200();
    for (auto _ : state)
    {
        EngineString text = ManagedStringToUtf8(string);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ManagedStringToUtf8_Ascii200);

// Reference: the runtime's conversion, a copy into a C library buffer, and the runtime's free.
void BM_RuntimeStringToUtf8CopyFree_Ascii200(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady())
        return state.SkipWithError("the runtime did not start");
    MonoString* string = AsciiString200();
    for (auto _ : state)
    {
        char* text = g_MonoFunctions.mono_string_to_utf8(string);
        size_t length = std::strlen(text);
        char* copy = static_cast<char*>(std::malloc(length + 1));
        std::memcpy(copy, text, length + 1);
        benchmark::DoNotOptimize(copy);
        std::free(copy);
        g_MonoFunctions.mono_free(text);
    }
}
BENCHMARK(BM_RuntimeStringToUtf8CopyFree_Ascii200);

void BM_Forwarder_mono_domain_get(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady())
        return state.SkipWithError("the runtime did not start");
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_domain_get());
}
BENCHMARK(BM_Forwarder_mono_domain_get);

// Reference: the same entry called directly through a function pointer.
void BM_DirectPointer_mono_domain_get(benchmark::State& state)
{
    if (!BenchmarkRuntimeReady())
        return state.SkipWithError("the runtime did not start");
    MonoDomain* (*volatile function)() = g_MonoFunctions.mono_domain_get;
    for (auto _ : state)
        benchmark::DoNotOptimize(function());
}
BENCHMARK(BM_DirectPointer_mono_domain_get);
} // namespace

VELTO_BENCHMARK_PAIR("BM_ManagedStringToUtf8_Ascii200", "BM_RuntimeStringToUtf8CopyFree_Ascii200");
VELTO_BENCHMARK_PAIR("BM_Forwarder_mono_domain_get", "BM_DirectPointer_mono_domain_get");
