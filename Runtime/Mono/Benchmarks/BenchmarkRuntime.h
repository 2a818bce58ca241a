#pragma once

// The one managed runtime of the benchmark program, started over the test data folder by whichever
// benchmark asks first.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/EngineTypesFixture.h"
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

// The script manager with the test scripts loaded, over the engine types of the test fixture, set up
// once for every benchmark of the program that needs engine objects; null when the runtime did not start.
inline MonoManager* BenchmarkEngineTypesReady()
{
    static MonoManager* manager = []() -> MonoManager*
    {
        if (!BenchmarkRuntimeReady())
            return nullptr;
        MonoManager& loaded = ManagerWithScripts();
        enginetypes::StartEngineTypes();
        loaded.RebuildEngineTypeClassTables();
        return &loaded;
    }();
    return manager;
}
