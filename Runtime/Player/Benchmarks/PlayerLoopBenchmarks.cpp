// The player loop beside the plain loops it stands for: with every slot empty against a loop over an array
// of 112 null function pointers, and with the 45 core slots on empty steps against 45 calls through a
// pointer array and against a std::vector of 45 std::function. Ratios are read between the rows of one run.

#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
__attribute__((noinline)) void EmptyStep()
{
    // Keeps the call from being folded away.
    asm volatile("");
}

void FillCoreSlotsWithEmptySteps()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks = PlayerLoopCallbacks{};
    for (int32_t i = 0; i < kPlayerLoopSlotCount; ++i)
    {
        const PlayerLoopSlotInfo& info = GetPlayerLoopSlotInfos()[i];
        if (info.filledByCore)
            callbacks.*info.slot = &EmptyStep;
    }
}

void BM_PlayerLoopAllSlotsEmpty(benchmark::State& state)
{
    GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_PlayerLoopAllSlotsEmpty);

void BM_ArrayOf112NullPointers(benchmark::State& state)
{
    static std::array<void (*)(), kPlayerLoopPositionCount> s_Steps = {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s_Steps.data());
        for (void (*step)() : s_Steps)
        {
            if (step != nullptr)
                step();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArrayOf112NullPointers);

void BM_PlayerLoop45CoreSteps(benchmark::State& state)
{
    FillCoreSlotsWithEmptySteps();
    for (auto _ : state)
        PlayerLoop();
    GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
}
BENCHMARK(BM_PlayerLoop45CoreSteps);

void BM_45CallsThroughPointerArray(benchmark::State& state)
{
    static std::array<void (*)(), kCorePlayerLoopSlotCount> s_Steps;
    s_Steps.fill(&EmptyStep);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s_Steps.data());
        for (void (*step)() : s_Steps)
        {
            if (step != nullptr)
                step();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_45CallsThroughPointerArray);

void BM_VectorOf45StdFunctions(benchmark::State& state)
{
    CLibraryVector<std::function<void()>> steps(kCorePlayerLoopSlotCount, std::function<void()>(&EmptyStep));
    for (auto _ : state)
    {
        for (const std::function<void()>& step : steps)
            step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorOf45StdFunctions);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PlayerLoopAllSlotsEmpty", "BM_ArrayOf112NullPointers");
VELTO_BENCHMARK_PAIR("BM_PlayerLoop45CoreSteps", "BM_45CallsThroughPointerArray");
VELTO_BENCHMARK_PAIR("BM_PlayerLoop45CoreSteps", "BM_VectorOf45StdFunctions", "ratio_std_function");
