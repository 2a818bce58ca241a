#pragma once

// The one managed runtime of the benchmark program, started over the test data folder by whichever
// benchmark asks first.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

inline bool BenchmarkRuntimeReady()
{
    static const bool started = []
    {
        if (IsMonoRuntimeInitialized())
            return true;
        SetUpPlayerMemoryForBenchmarks();
        return StartTestRuntime(kScriptingRuntimeLatest);
    }();
    return started;
}
