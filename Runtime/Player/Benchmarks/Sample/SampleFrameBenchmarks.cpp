// The player loop over the sample game, started in this process as the player starts it (null device,
// batch mode, the log to /dev/null), beside the same step functions called straight from three arrays
// taken from the filled slots once: what the loop adds to a real frame (the slot reads and empty-slot
// tests, the recursion guard, the play-mode flag) over the steps' own work. The frame limiter is off as a
// display's sync switches it off: the quality level asks for sync 1, which the device then reports it can
// do. Its own program: the player owns the process's engine, runtime and object system.

#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/Linux/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerMainLoop.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// The filled slots of each block in loop order; read once, so calling them involves no slot record.
struct DirectSteps
{
    std::array<PlayerLoopFunction, kPlayerLoopPositionCount> early{};
    std::array<PlayerLoopFunction, kPlayerLoopPositionCount> fixed{};
    std::array<PlayerLoopFunction, kPlayerLoopPositionCount> late{};
    int32_t earlyCount = 0;
    int32_t fixedCount = 0;
    int32_t lateCount = 0;
};
DirectSteps s_Direct;

void TakeDirectSteps()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
#define VELTO_TAKE_STEP(list, slot)                                                                                    \
    if (callbacks.slot != nullptr)                                                                                     \
        s_Direct.list[s_Direct.list##Count++] = callbacks.slot;
#define VELTO_TAKE_EARLY(slot, position, core) VELTO_TAKE_STEP(early, slot)
#define VELTO_TAKE_FIXED(slot, position, core) VELTO_TAKE_STEP(fixed, slot)
#define VELTO_TAKE_LATE(slot, position, core) VELTO_TAKE_STEP(late, slot)
    VELTO_PLAYER_LOOP_EARLY_SLOTS(VELTO_TAKE_EARLY)
    VELTO_PLAYER_LOOP_FIXED_SLOTS(VELTO_TAKE_FIXED)
    VELTO_PLAYER_LOOP_LATE_SLOTS(VELTO_TAKE_LATE)
#undef VELTO_TAKE_EARLY
#undef VELTO_TAKE_FIXED
#undef VELTO_TAKE_LATE
#undef VELTO_TAKE_STEP
}

void DirectFrame(TimeManager& time)
{
    for (int32_t i = 0; i < s_Direct.earlyCount; ++i)
        s_Direct.early[i]();
    while (time.AdvanceFixedStep())
    {
        for (int32_t i = 0; i < s_Direct.fixedCount; ++i)
            s_Direct.fixed[i]();
    }
    for (int32_t i = 0; i < s_Direct.lateCount; ++i)
        s_Direct.late[i]();
}

char s_Home[] = "/tmp/velto-sample-bench-XXXXXX";

void FinishSample()
{
    PlayerFinish();
    std::error_code ignored;
    std::filesystem::remove_all(s_Home, ignored);
}

// Starts the sample once per process; empty when it runs, else why not.
const std::string& StartSample()
{
    static std::string error = []() -> std::string
    {
        // The preferences and the lock go to a home of their own.
        if (mkdtemp(s_Home) == nullptr)
            return "no temporary home folder";
        setenv("HOME", s_Home, 1);
        unsetenv("XDG_CONFIG_HOME");
        static std::string executable = std::string(VELTO_SAMPLE_GAME_FOLDER) + "/Game";
        static const char* arguments[] = {executable.c_str(), "-batchmode", "-nographics",
                                          "-logfile",         "/dev/null",  nullptr};
        MainLoopState loop;
        int status = 0;
        if (!PlayerStartUp(5, const_cast<char**>(arguments), loop, status))
            return "the sample did not start (status " + std::to_string(status) + ")";
        std::atexit(&FinishSample);
        QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr || GetTimeManager() == nullptr)
            return "the sample has no quality settings or time manager";
        quality->SetVSyncCount(1);
        GetGraphicsCaps().maxVSyncCount = std::max(GetGraphicsCaps().maxVSyncCount, 1);
        // One frame through the loop sets the play-mode flag the direct steps read.
        PlayerLoop();
        TakeDirectSteps();
        return std::string();
    }();
    return error;
}

void BM_SamplePlayerLoop(benchmark::State& state)
{
    if (const std::string& error = StartSample(); !error.empty())
        return state.SkipWithError(error.c_str());
    for (auto _ : state)
        PlayerLoop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePlayerLoop)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SampleStepsCalledDirectly(benchmark::State& state)
{
    if (const std::string& error = StartSample(); !error.empty())
        return state.SkipWithError(error.c_str());
    TimeManager& time = *GetTimeManager();
    for (auto _ : state)
        DirectFrame(time);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleStepsCalledDirectly)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

VELTO_BENCHMARK_PAIR("BM_SamplePlayerLoop", "BM_SampleStepsCalledDirectly");
