#pragma once

// Runs a benchmark body with a desktop core device on Mesa's llvmpipe (console output kept quiet); the
// benchmark is skipped with the reason when EGL is not available.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <benchmark/benchmark.h>

template <typename Body>
void OnLlvmpipe(benchmark::State& state, Body body)
{
    SetUpPlayerMemoryForBenchmarks();
    gltest::EGLTestPlatform platform(gltest::EGLContextKind::DesktopCore);
    if (!platform.Available())
    {
        state.SkipWithError(platform.Reason().c_str());
        return;
    }
    gltest::ConsoleRecorder quiet;
    GfxDeviceGLES* device = platform.CreateDevice();
    body(*device);
    delete device;
}
