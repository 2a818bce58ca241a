// Start-up's option and screen rules, the frame-start limiter, when a rendered frame is presented, and the
// pause and focus states of the main loop, over a fresh object system with player and build settings in
// the manager table.
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/CorePlayerLoopSteps.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerMainLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class PlayerStartUpTest : public playertest::PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        PlayerPrefs::Reset();
        m_Settings = Make<PlayerSettings>();
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
        SetManagerInTable(kBuildSettingsSlot, Make<BuildSettings>());
    }
    void TearDown() override
    {
        SetManagerInTable(kPlayerSettingsSlot, nullptr);
        SetManagerInTable(kBuildSettingsSlot, nullptr);
        PlayerPrefs::Reset();
        static const char* const kNone[] = {"Game"};
        SetupCommandLineArguments(1, kNone);
        PlayerClassesTest::TearDown();
    }

    // The words stay alive for the command line's use of them.
    void CommandLine(std::vector<std::string> words)
    {
        m_Words = std::move(words);
        m_Words.insert(m_Words.begin(), "Game");
        m_Pointers.clear();
        for (const std::string& word : m_Words)
            m_Pointers.push_back(word.c_str());
        SetupCommandLineArguments(int32_t(m_Pointers.size()), m_Pointers.data());
    }

    PlayerSettings* m_Settings = nullptr;
    std::vector<std::string> m_Words;
    std::vector<const char*> m_Pointers;
};

TEST_F(PlayerStartUpTest, SizeOptionsBelowTheirMinimumAreIgnored)
{
    struct Case
    {
        const char* option;
        const char* value;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"-screen-width", "299", -1, -1},
        {"-screen-width", "300", 300, -1},
        {"-screen-height", "199", -1, -1},
        {"-screen-height", "200", -1, 200},
    };
    for (const Case& c : cases)
    {
        CommandLine({c.option, c.value});
        StartUpOptions options = ReadStartUpOptions();
        EXPECT_EQ(options.widthOverride, c.width) << c.option << " " << c.value;
        EXPECT_EQ(options.heightOverride, c.height) << c.option << " " << c.value;
    }
}

TEST_F(PlayerStartUpTest, QualityNamesNumbersAndNegativeValues)
{
    struct Case
    {
        const char* value;
        int32_t level;
    };
    const Case cases[] = {{"Good", 3}, {"FANTASTIC", 5}, {"fastest", 0}, {"7", 7}, {"-2", -1}};
    for (const Case& c : cases)
    {
        CommandLine({"-screen-quality", c.value});
        EXPECT_EQ(ReadStartUpOptions().qualityOverride, c.level) << c.value;
    }
}

TEST_F(PlayerStartUpTest, MonitorCountsFromOneAndZeroKeepsThePreference)
{
    PlayerPrefs::SetInt(EngineString("VeltoSelectMonitor"), 2);
    CommandLine({"-monitor", "1"});
    EXPECT_EQ(ComputeStartUpScreenSettings(ReadStartUpOptions()).monitor, 0);
    CommandLine({"-monitor", "0"});
    StartUpOptions options = ReadStartUpOptions();
    EXPECT_EQ(options.monitorOverride, -1);
    EXPECT_EQ(ComputeStartUpScreenSettings(options).monitor, 0) << "the preference written by the run before";
}

TEST_F(PlayerStartUpTest, FullscreenOptionIsStoredAtOnce)
{
    PlayerPrefs::SetInt(EngineString("Screenmanager Is Fullscreen mode"), 1);
    CommandLine({"-screen-fullscreen", "0"});
    StartUpOptions options = ReadStartUpOptions();
    EXPECT_EQ(options.fullscreenOverride, 0);
    EXPECT_EQ(PlayerPrefs::GetInt(EngineString("Screenmanager Is Fullscreen mode"), -5), 0);
    EXPECT_FALSE(ComputeStartUpScreenSettings(options).fullscreen);
}

TEST_F(PlayerStartUpTest, NativeResolutionWithoutStoredSizeAsksForTheDisplaysOwn)
{
    m_Settings->defaultIsFullScreen = true;
    m_Settings->defaultIsNativeResolution = true;
    m_Settings->defaultScreenWidth = 1024;
    m_Settings->defaultScreenHeight = 768;
    CommandLine({});
    StartUpScreenSettings screen = ComputeStartUpScreenSettings(ReadStartUpOptions());
    EXPECT_EQ(screen.width, -1);
    EXPECT_EQ(screen.height, -1);
    EXPECT_TRUE(screen.fullscreen);
    // Written back: the next run has a stored size.
    EXPECT_EQ(PlayerPrefs::GetInt(EngineString("Screenmanager Resolution Width"), 0), -1);

    PlayerPrefs::DeleteAll();
    CommandLine({"-screen-width", "800"});
    screen = ComputeStartUpScreenSettings(ReadStartUpOptions());
    EXPECT_EQ(screen.width, 800) << "a size from the command line wins";
    EXPECT_EQ(screen.height, 768);
}

TEST(FrameRateLimit, SyncCountsTargetsAndTheDeviceMaximum)
{
    struct Case
    {
        int32_t syncCount, maxDeviceSync, refresh, target, limit;
    };
    const Case cases[] = {
        {0, 0, 60, -1, 1000}, // no target
        {0, 0, 60, 0, 1000},    {0, 4, 60, 30, 30},
        {0, 0, 60, 5000, 1000}, {2, 1, 60, -1, 30}, // the device cannot sync every second frame
        {1, 1, 60, 30, -1},                         // the display's sync paces the frames
        {1, 0, 0, -1, 60},                          // unknown refresh reads as 60
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeFrameRateLimit(c.syncCount, c.maxDeviceSync, c.refresh, c.target), c.limit)
            << c.syncCount << " " << c.maxDeviceSync << " " << c.refresh << " " << c.target;
}

int32_t s_Frames = 0;
int32_t s_PausedSteps = 0;
std::vector<bool> s_PauseChanges;

void CountFrame()
{
    ++s_Frames;
}
void CountPausedStep()
{
    ++s_PausedSteps;
}
void RecordPauseChange(bool paused)
{
    s_PauseChanges.push_back(paused);
}

class MainLoopPauseTest : public PlayerStartUpTest
{
protected:
    void SetUp() override
    {
        PlayerStartUpTest::SetUp();
        s_Frames = s_PausedSteps = 0;
        s_PauseChanges.clear();
        SetPlayerPauseState(kPlayerRunning);
        GetPlayerLoopCallbacks().FrameStart = &CountFrame;
        GetEngineCallbacks().pausedLoopStep.Register(&CountPausedStep);
        GetEngineCallbacks().pauseStateChanged.Register(&RecordPauseChange);
    }
    void TearDown() override
    {
        GetPlayerLoopCallbacks().FrameStart = nullptr;
        GetEngineCallbacks().pausedLoopStep.Unregister(&CountPausedStep);
        GetEngineCallbacks().pauseStateChanged.Unregister(&RecordPauseChange);
        SetPlayerPauseState(kPlayerRunning);
        PlayerStartUpTest::TearDown();
    }
    MainLoopState m_Loop;
};

TEST_F(MainLoopPauseTest, FocusLostPausesAfterOneMoreFrame)
{
    PlayerFocusLost();
    EXPECT_FALSE(HasApplicationFocus());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPauseRequested);
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_EQ(s_Frames, 1) << "the pass that turns the request into a pause still runs a frame";
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_EQ(s_Frames, 1);
    EXPECT_EQ(s_PausedSteps, 2);
    EXPECT_EQ(s_PauseChanges, std::vector<bool>{true}) << "paused once";

    PlayerFocusGained();
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_EQ(s_Frames, 2);
    EXPECT_EQ(s_PauseChanges, (std::vector<bool>{true, false}));
}

TEST_F(MainLoopPauseTest, RunInBackgroundKeepsRunningAndSwitchingItOnResumes)
{
    m_Settings->runInBackground = true;
    PlayerFocusLost();
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_EQ(s_Frames, 2);
    EXPECT_TRUE(s_PauseChanges.empty());

    m_Settings->runInBackground = false;
    PlayerFocusLost();
    EXPECT_TRUE(MainLoopPass(m_Loop));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    SetRunInBackground(true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(s_PauseChanges, (std::vector<bool>{true, false}));
}

TEST_F(MainLoopPauseTest, APauseRequestWhilePausedIsIgnoredAndNothingChangesWithoutBuildSettings)
{
    PlayerSetPauseState(kPlayerPaused, true);
    PlayerSetPauseState(kPlayerPauseRequested, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    PlayerSetPauseState(kPlayerRunning, false);
    EXPECT_EQ(s_PauseChanges, std::vector<bool>{true}) << "no notification without notify";

    SetManagerInTable(kBuildSettingsSlot, nullptr);
    PlayerSetPauseState(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
}
} // namespace

namespace
{
// A device that stays lost until its recovery has been tried recoveriesNeeded times; recovery fails
// outright when failRecovery is set.
class LostDevice : public NullGfxDevice
{
public:
    bool IsValidState() override { return m_Tries >= m_RecoveriesNeeded; }
    bool HandleInvalidState() override
    {
        ++m_Tries;
        return !m_FailRecovery;
    }
    int32_t m_Tries = 0;
    int32_t m_RecoveriesNeeded = 0;
    bool m_FailRecovery = false;
};

TEST(DeviceRecovery, ALostDeviceIsRetriedABoundedNumberOfTimesThenTheFrameIsSkippedWithAWarning)
{
    const char* const kWarning = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";
    struct Case
    {
        int32_t recoveriesNeeded;
        bool failRecovery;
        bool rendered;
        int32_t tries;
    };
    const Case cases[] = {
        {0, false, true, 0},                       // valid: no recovery
        {2, false, true, 2},                       // recovered on the second try
        {100, false, false, kInvalidStateRetries}, // recovery claims success but the device stays lost
        {1, true, false, 1},                       // recovery fails at once
    };
    for (const Case& c : cases)
    {
        LostDevice device;
        device.m_RecoveriesNeeded = c.recoveriesNeeded;
        device.m_FailRecovery = c.failRecovery;
        CoreLogCapture log;
        EXPECT_EQ(PrepareDeviceForFrame(device), c.rendered) << c.recoveriesNeeded;
        EXPECT_EQ(device.m_Tries, c.tries) << c.recoveriesNeeded;
        EXPECT_EQ(log.Count(kWarning), size_t(c.rendered ? 0 : 1)) << c.recoveriesNeeded;
    }
}
} // namespace

namespace
{
// A directly presenting device that counts its presents.
class CountingDevice : public NullGfxDevice
{
public:
    void PresentFrame(int32_t) override { ++m_Presents; }
    int32_t m_Presents = 0;
};

// A screen whose resolution changes take effect at once, without a window.
class InstantScreen : public ScreenManagerLinux
{
public:
    bool SetResolutionImmediate(int32_t width, int32_t, bool, int32_t) override
    {
        m_AppliedWidths.push_back(width);
        return true;
    }
    std::vector<int32_t> m_AppliedWidths;
};

class FramePresentationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasBatchMode = RunsInBatchMode();
        SetBatchMode(false);
        SetMainGfxDevice(&m_Device);
        m_PreviousScreen = ExchangePlayerScreenManager(&m_Screen);
        RegisterPlayerLoopCallbacks();
        ResetPresentState();
    }
    void TearDown() override
    {
        ClearPlayerLoopCallbacks();
        ResetPresentState();
        ExchangePlayerScreenManager(m_PreviousScreen);
        SetMainGfxDevice(nullptr);
        SetBatchMode(m_WasBatchMode);
    }

    // The presents of one pass's four presentation steps, in their loop order: early in the pass (the
    // frame before) and at its end (its own frame).
    struct PassPresents
    {
        int32_t previous;
        int32_t own;
        bool operator==(const PassPresents&) const = default;
    };
    PassPresents Pass()
    {
        PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
        const int32_t before = m_Device.m_Presents;
        slots.PresentPreviousFrame();
        const int32_t afterPrevious = m_Device.m_Presents;
        slots.RenderFrame();
        slots.PresentFrame();
        const int32_t afterOwn = m_Device.m_Presents;
        slots.ApplyScreenChanges();
        return {afterPrevious - before, afterOwn - afterPrevious};
    }

    CountingDevice m_Device;
    InstantScreen m_Screen;
    ScreenManagerLinux* m_PreviousScreen = nullptr;
    bool m_WasBatchMode = false;
};

TEST_F(FramePresentationTest, AfterAResolutionChangeTheFramePresentsAtItsOwnEndAndThePendingOneIsDropped)
{
    Pass(); // the first frame is presented at its own end
    EXPECT_EQ(Pass(), (PassPresents{0, 0})) << "a steady frame waits for the next pass";
    EXPECT_EQ(Pass(), (PassPresents{1, 0})) << "the frame before is presented early";
    EXPECT_TRUE(IsFramePendingPresent());

    m_Screen.RequestResolution(800, 600, false, 0);
    EXPECT_EQ(Pass(), (PassPresents{1, 0})) << "the change applies after this pass's present step";
    EXPECT_EQ(m_Screen.m_AppliedWidths, std::vector<int32_t>{800});
    EXPECT_FALSE(IsFramePendingPresent()) << "the frame rendered at the old size is never presented";
    EXPECT_TRUE(IsPresentAtFrameEnd());

    EXPECT_EQ(Pass(), (PassPresents{0, 1})) << "the first frame at the new size presents at its own end";
    EXPECT_EQ(Pass(), (PassPresents{0, 0}));
    EXPECT_EQ(Pass(), (PassPresents{1, 0})) << "then early in the next pass again";
    EXPECT_EQ(m_Screen.m_AppliedWidths.size(), 1u) << "a request is applied once";
}

TEST_F(FramePresentationTest, BatchModePresentsNothing)
{
    SetBatchMode(true);
    m_Screen.RequestResolution(800, 600, false, 0);
    for (int32_t pass = 0; pass < 3; ++pass)
        EXPECT_EQ(Pass(), (PassPresents{0, 0})) << pass;
}
} // namespace
