// The frame update of the time manager beside one reading of the monotonic clock it is built on, and the
// frame-rate limiter at 60 frames per second beside a loop of absolute-deadline sleeps: the mean error of
// the frame period (microseconds) and the processor time each frame spends in the limiter.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Platform/Linux/PlatformClock.h"
#include "Runtime/Platform/Linux/PlatformLinuxSetup.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <time.h>

namespace
{
constexpr int kFrames = 60;

TimeManager& GetBenchTimeManager()
{
    static TimeManager* s_Time = []
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        SetupPlatformLinuxLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        TimeManager* time =
            static_cast<TimeManager*>(Object::Produce(&TimeManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        time->Reset();
        time->ResetTime();
        return time;
    }();
    return *s_Time;
}

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_TimeManagerUpdate(benchmark::State& state)
{
    TimeManager& time = GetBenchTimeManager();
    for (auto _ : state)
        time.Update();
    benchmark::DoNotOptimize(time.GetCurTimeDouble());
}
BENCHMARK(BM_TimeManagerUpdate);

void BM_ClockGettimeMonotonic(benchmark::State& state)
{
    for (auto _ : state)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockGettimeMonotonic);

void BM_LimiterAt60(benchmark::State& state)
{
    TimeManager& time = GetBenchTimeManager();
    double error = 0.0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        time.LimitFrameRate(60.0f);
        double previous = MonotonicSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            double cpuBefore = ThreadCpuSeconds();
            time.LimitFrameRate(60.0f);
            cpu += ThreadCpuSeconds() - cpuBefore;
            double now = MonotonicSeconds();
            error += std::fabs((now - previous) - 1.0 / 60.0);
            previous = now;
        }
    }
    double frames = double(state.iterations()) * kFrames;
    state.counters["period_error_us"] = error / frames * 1e6;
    state.counters["cpu_per_frame_us"] = cpu / frames * 1e6;
}
BENCHMARK(BM_LimiterAt60)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ClockNanosleepDeadlinesAt60(benchmark::State& state)
{
    double error = 0.0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        double previous = MonotonicSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            double cpuBefore = ThreadCpuSeconds();
            deadline.tv_nsec += 1000000000L / 60;
            if (deadline.tv_nsec >= 1000000000L)
            {
                deadline.tv_nsec -= 1000000000L;
                ++deadline.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
            cpu += ThreadCpuSeconds() - cpuBefore;
            double now = MonotonicSeconds();
            error += std::fabs((now - previous) - 1.0 / 60.0);
            previous = now;
        }
    }
    double frames = double(state.iterations()) * kFrames;
    state.counters["period_error_us"] = error / frames * 1e6;
    state.counters["cpu_per_frame_us"] = cpu / frames * 1e6;
}
BENCHMARK(BM_ClockNanosleepDeadlinesAt60)->Iterations(2)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_TimeManagerUpdate", "BM_ClockGettimeMonotonic");
VELTO_BENCHMARK_PAIR("BM_LimiterAt60", "BM_ClockNanosleepDeadlinesAt60");
