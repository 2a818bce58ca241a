#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Objects/PlayMode.h"
#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace timetest;

namespace
{
constexpr const char* kRecursionError = "An abnormal situation has occurred: the PlayerLoop internal function has been "
                                        "called recursively. Please contact Customer Support with a sample project so "
                                        "that we can reproduce the problem and troubleshoot it.";

std::vector<int32_t> g_Positions;
PlayerLoopFunction g_Extra = nullptr;

// One recording step per slot, by the slot's index in the slot table.
template <int32_t Index>
void RecordStep()
{
    g_Positions.push_back(GetPlayerLoopSlotInfos()[Index].position);
}
template <int32_t... Indices>
constexpr std::array<PlayerLoopFunction, sizeof...(Indices)> MakeSteps(std::integer_sequence<int32_t, Indices...>)
{
    return {&RecordStep<Indices>...};
}
const std::array<PlayerLoopFunction, kPlayerLoopSlotCount> kSteps =
    MakeSteps(std::make_integer_sequence<int32_t, kPlayerLoopSlotCount>());

class PlayerLoopTest : public TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        g_Positions.clear();
        g_Extra = nullptr;
        SetManagerInTable(kTimeManagerSlot, time);
        // Steps of 0.25 s, so fixed times compare exactly.
        time->SetFixedDeltaTime(0.25f);
        time->SetMaximumDeltaTime(1.0f);
        time->ResetTime();
    }
    void TearDown() override
    {
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
        SetManagerInTable(kTimeManagerSlot, nullptr);
        TimeManagerTest::TearDown();
    }

    static void FillCoreSlots()
    {
        for (int32_t i = 0; i < kPlayerLoopSlotCount; ++i)
        {
            const PlayerLoopSlotInfo& info = GetPlayerLoopSlotInfos()[i];
            if (info.filledByCore)
                GetPlayerLoopCallbacks().*info.slot = kSteps[size_t(i)];
        }
    }
    // The positions the core slots run at in a frame with this many fixed steps.
    static std::vector<int32_t> CoreFrame(int fixedSteps)
    {
        std::vector<int32_t> early, fixed, late;
        for (int32_t i = 0; i < kPlayerLoopSlotCount; ++i)
        {
            const PlayerLoopSlotInfo& info = GetPlayerLoopSlotInfos()[i];
            if (!info.filledByCore)
                continue;
            if (info.position < kFirstFixedUpdatePosition)
                early.push_back(info.position);
            else if (info.position < kFirstLateUpdatePosition)
                fixed.push_back(info.position);
            else
                late.push_back(info.position);
        }
        std::vector<int32_t> frame = early;
        for (int step = 0; step < fixedSteps; ++step)
            frame.insert(frame.end(), fixed.begin(), fixed.end());
        frame.insert(frame.end(), late.begin(), late.end());
        return frame;
    }
    static int32_t Count(int32_t position)
    {
        int32_t count = 0;
        for (int32_t seen : g_Positions)
            count += seen == position ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F(PlayerLoopTest, OnlyTheCoreStepsRunInTableOrderWithTheFixedBlockAsOftenAsStepsAreDue)
{
    FillCoreSlots();
    // After the reset the first fixed step runs at time 0.
    UpdateAfter(0.0);
    PlayerLoop();
    EXPECT_EQ(g_Positions, CoreFrame(1));
    EXPECT_EQ(g_Positions.size(), size_t(kCorePlayerLoopSlotCount));

    // 0.02 s of game time: no step due.
    g_Positions.clear();
    UpdateAfter(0.0);
    PlayerLoop();
    EXPECT_EQ(g_Positions, CoreFrame(0));

    // 0.87 s: steps at 0.25, 0.5 and 0.75.
    g_Positions.clear();
    UpdateAfter(0.85);
    PlayerLoop();
    EXPECT_EQ(g_Positions, CoreFrame(3));
}

TEST_F(PlayerLoopTest, TheSlotBeforeTheFixedBlockRunsOnceWhateverTheNumberOfSteps)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.SpriteAtlasUpdate = [] { g_Positions.push_back(35); };
    callbacks.FixedUpdateCore = [] { g_Positions.push_back(36); };
    callbacks.SynchronizationContextTasks = [] { g_Positions.push_back(48); };
    callbacks.PhysicsUpdate = [] { g_Positions.push_back(50); };
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    while (time->AdvanceFixedStep())
    {
    }
    PlayerLoop();
    EXPECT_EQ(g_Positions, (std::vector<int32_t>{35, 50}));

    g_Positions.clear();
    UpdateAfter(0.85);
    PlayerLoop();
    EXPECT_EQ(g_Positions, (std::vector<int32_t>{35, 36, 48, 36, 48, 36, 48, 50}));
    // The fixed block leaves the frame view active.
    EXPECT_FALSE(time->IsInFixedTimeStep());
    EXPECT_EQ(time->GetCurTimeDouble(), time->GetDynamicTime().currentTime);
}

TEST_F(PlayerLoopTest, ANestedFrameIsReportedOnceEachAndRunsNothing)
{
    FillCoreSlots();
    GetPlayerLoopCallbacks().ScriptUpdate = []
    {
        g_Positions.push_back(59);
        PlayerLoop();
        PlayerLoop();
    };
    UpdateAfter(0.0);
    CoreLogCapture capture;
    PlayerLoop();
    EXPECT_EQ(capture.Count(kRecursionError), 2u);
    EXPECT_EQ(g_Positions, CoreFrame(1));
    // The outer frame ended normally: the next one runs.
    GetPlayerLoopCallbacks().ScriptUpdate = nullptr;
    g_Positions.clear();
    PlayerLoop();
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(capture.Count(kRecursionError), 2u);
}

TEST_F(PlayerLoopTest, ASlotClearedEarlierInTheFrameDoesNotRunLaterInIt)
{
    FillCoreSlots();
    GetPlayerLoopCallbacks().VideoUpdate = [] { GetPlayerLoopCallbacks().ScriptLateUpdate = nullptr; };
    GetPlayerLoopCallbacks().ParticlesBeginFrame = [] { GetPlayerLoopCallbacks().AudioUpdate = &RecordStep<0>; };
    UpdateAfter(0.0);
    PlayerLoop();
    EXPECT_EQ(Count(72), 0);
    EXPECT_EQ(Count(59), 1);
    // A slot filled earlier in the frame runs at its position: AudioUpdate records FrameStart's position.
    EXPECT_EQ(Count(0), 2);
}

TEST_F(PlayerLoopTest, ThePlayModeIsSampledAsTheFrameBegins)
{
    static bool s_SeenInFrame = false;
    GetPlayerLoopCallbacks().FrameStart = []
    {
        SetPlayModeActive(false);
        s_SeenInFrame = PlayerLoopIsPlayingThisFrame();
    };
    SetPlayModeActive(true);
    PlayerLoop();
    EXPECT_TRUE(s_SeenInFrame);
    PlayerLoop();
    EXPECT_FALSE(s_SeenInFrame);
    SetPlayModeActive(true);
}

TEST(PlayerLoopSlots, TheTableCoversEveryNamedSlotOnceAndTheRecordsStartEmpty)
{
    const PlayerLoopSlotInfo* infos = GetPlayerLoopSlotInfos();
    EXPECT_STREQ(infos[0].name, "FrameStart");
    EXPECT_STREQ(infos[kPlayerLoopSlotCount - 1].name, "ResetFrameStatsLate");
    EXPECT_EQ(infos[kPlayerLoopSlotCount - 1].position, 111);
    std::set<std::string> names;
    for (int32_t i = 0; i < kPlayerLoopSlotCount; ++i)
    {
        names.insert(infos[i].name);
        EXPECT_EQ(GetPlayerLoopCallbacks().*infos[i].slot, nullptr) << infos[i].name;
    }
    EXPECT_EQ(names.size(), size_t(kPlayerLoopSlotCount));
    EXPECT_EQ(GetPlayerLoopCallbacks().VRPostPresent, nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().IMGUIDisplayHook, nullptr);
    EXPECT_EQ(GetTargetFrameRate(), -1);
}
