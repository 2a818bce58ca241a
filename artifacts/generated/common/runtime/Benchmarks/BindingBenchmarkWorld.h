#pragma once

// The runtime, the scripts and one world, started once for the whole benchmark program.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <cstdio>
#include <string>

inline bool BindingBenchmarkWorldReady()
{
    static const bool ready = []
    {
        SetUpPlayerMemoryForBenchmarks();
        std::string output;
        if (!bindingtest::StartBindingRuntime(output))
        {
            std::fprintf(stderr, "%s\n", output.c_str());
            return false;
        }
        if (bindingtest::BindingScriptManager() == nullptr)
            return false;
        [[maybe_unused]] static bindingtest::BindingWorld world = bindingtest::StartBindingWorld();
        return true;
    }();
    return ready;
}
