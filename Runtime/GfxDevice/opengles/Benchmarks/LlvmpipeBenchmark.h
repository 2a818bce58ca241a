#pragma once

// Runs a benchmark body with a desktop core device on Mesa's llvmpipe (console output kept quiet); the
// benchmark is skipped with the reason when EGL is not available. RunBeside times an operation and its
// reference alternately in one run, so the load of a shared machine weighs on both alike.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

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

inline double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Each iteration runs `batch` operations of ours, then `batch` of the reference, each batch timed on the
// thread's CPU clock. Counters: ours_ns and reference_ns per operation, ratio = ours / reference (below
// 1: ours is faster; 0.2 is five times faster).
template <typename Ours, typename Reference>
void RunBeside(benchmark::State& state, uint32_t batch, Ours ours, Reference reference)
{
    double oursSeconds = 0.0, referenceSeconds = 0.0;
    uint64_t operations = 0;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        for (uint32_t i = 0; i < batch; ++i)
            ours();
        const double middle = ThreadCpuSeconds();
        for (uint32_t i = 0; i < batch; ++i)
            reference();
        const double end = ThreadCpuSeconds();
        oursSeconds += middle - start;
        referenceSeconds += end - middle;
        operations += batch;
    }
    if (operations == 0)
        return;
    state.counters["ours_ns"] = oursSeconds / double(operations) * 1e9;
    state.counters["reference_ns"] = referenceSeconds / double(operations) * 1e9;
    state.counters["ratio"] = referenceSeconds > 0.0 ? oursSeconds / referenceSeconds : 0.0;
}
