// The path of a player without graphics: SDL without a window, the fixed 640 x 480 screen, a pump per
// pass that still turns SIGINT and SIGTERM into quit requests.

#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <csignal>
#include <string>

namespace
{
using windowtest::ConsoleCapture;

struct ScreenSizeCall
{
    int32_t width, height;
    bool fullscreen;
};
std::vector<ScreenSizeCall> g_ScreenSizeCalls;
void RecordScreenSize(int32_t width, int32_t height, bool fullscreen)
{
    g_ScreenSizeCalls.push_back({width, height, fullscreen});
}

class BatchModeScreenTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_ScreenSizeCalls.clear();
        GetEngineCallbacks().screenSizeChanged.Register(&RecordScreenSize);
    }
    void TearDown() override
    {
        GetEngineCallbacks().screenSizeChanged.Unregister(&RecordScreenSize);
        DestroyScreenManager();
        if (HasGfxDevice())
            DestroyMainGfxDevice();
        SetBatchMode(false);
        WindowTest::TearDown();
    }
};

TEST_F(BatchModeScreenTest, NoGraphicsResolutionIsAWindowed640By480ScreenReportedEverywhere)
{
    SetMainGfxDevice(CreateNullGfxDevice());
    ScreenManagerLinux* screen = CreateScreenManager();
    ASSERT_EQ(screen, GetScreenManager());
    EXPECT_TRUE(screen->SetBatchModeScreen());

    EXPECT_EQ(screen->GetWidth(), 640);
    EXPECT_EQ(screen->GetHeight(), 480);
    EXPECT_FALSE(screen->IsFullscreen());
    EXPECT_EQ(CurrentGfxDevice()->GetFrameStats().GetScreenWidth(), 640);
    EXPECT_EQ(CurrentGfxDevice()->GetFrameStats().GetScreenHeight(), 480);
    ASSERT_EQ(g_ScreenSizeCalls.size(), 1u);
    EXPECT_EQ(g_ScreenSizeCalls[0].width, 640);
    EXPECT_EQ(g_ScreenSizeCalls[0].height, 480);
    EXPECT_FALSE(g_ScreenSizeCalls[0].fullscreen);
    // The resolution query is the platform's desktop mode (none without video), not the base's size.
    EXPECT_EQ(screen->GetResolution().width, 0);

    // Without a window destruction only frees the list.
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManager(), nullptr);
}

TEST_F(BatchModeScreenTest, ResolutionChangesInBatchModeAreLoggedAndRefused)
{
    SetBatchMode(true);
    ScreenManagerLinux* screen = CreateScreenManager();
    screen->SetNoGraphicsResolution();
    ConsoleCapture console;
    EXPECT_FALSE(screen->SetResolutionImmediate(800, 600, true, 60));
    EXPECT_TRUE(console.Contains("requesting resize 800 x 600\n"));
    EXPECT_EQ(screen->GetWidth(), 640);
    EXPECT_TRUE(player.prefs.empty());
}

struct SignalCase
{
    const char* name;
    bool withoutVideo;
    int signal;
};

// One start of SDL per case: SDL does not come back from repeated failed video starts in one process.
class TerminationSignalTest : public BatchModeScreenTest, public testing::WithParamInterface<SignalCase>
{
};

TEST_P(TerminationSignalTest, BecomesAQuitRequestWithOrWithoutVideo)
{
    const SignalCase& c = GetParam();
    ConsoleCapture console;
    // No driver of that name: video cannot start, as on a machine without a display.
    ASSERT_TRUE(StartSDL("no-such-video-driver", c.withoutVideo));
    EXPECT_EQ(console.Count("SDL video unavailable: "), c.withoutVideo ? 0u : 1u);
    EXPECT_FALSE(IsSDLVideoInitialized());

    std::raise(c.signal);
    PumpPlatformEvents();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->ShouldQuit());
}

INSTANTIATE_TEST_SUITE_P(BatchMode, TerminationSignalTest,
                         testing::Values(SignalCase{"TermWithoutVideo", true, SIGTERM},
                                         SignalCase{"TermWithVideoUnavailable", false, SIGTERM},
                                         SignalCase{"IntWithVideoUnavailable", false, SIGINT}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(BatchModeScreenTest, AQuitArrivesWhilePaused)
{
    ASSERT_TRUE(StartSDL("no-such-video-driver", true));
    player.pauseState = 2;
    std::raise(SIGTERM);
    PumpPlatformEvents();
    EXPECT_TRUE(input->ShouldQuit());
}
} // namespace
