// The Linux screen manager with a real window on Xvfb (a 1920 x 1080 desktop) and a recording device that
// reports the OpenGL core renderer.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/Tests/RecordingWindowDevice.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <cstring>
#include <string>

namespace
{
using windowtest::ConsoleCapture;

class ScreenManagerLinuxTest : public windowtest::WindowTest
{
protected:
    void TearDown() override
    {
        DestroyScreenManager();
        ClearDisplays();
        if (HasGfxDevice())
            DestroyMainGfxDevice();
        WindowTest::TearDown();
    }

    // A screen manager with its window on the named X server; false when there is none.
    bool Start(const char* displayVariable, int32_t width = 640, int32_t height = 480, bool fullscreen = false,
               int32_t monitor = -1)
    {
        if (!UseXDisplay(displayVariable))
            return false;
        EXPECT_TRUE(StartSDL("x11"));
        device = new windowtest::RecordingWindowDevice(kGfxRendererOpenGLCore);
        SetMainGfxDevice(device);
        screen = CreateScreenManager();
        EXPECT_TRUE(screen->Initialize(false, width, height, fullscreen, 0, monitor, false));
        return true;
    }

    windowtest::RecordingWindowDevice* device = nullptr;
    ScreenManagerLinux* screen = nullptr;
};

#define START_OR_SKIP(...)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!Start(__VA_ARGS__))                                                                                       \
            GTEST_SKIP() << "no X server named (scripts/test.sh starts Xvfb and sets it)";                             \
    } while (0)

TEST_F(ScreenManagerLinuxTest, FullscreenBelowTheDesktopRendersIntoADownscaledViewport)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    ASSERT_EQ(screen->GetDesktopWidth(), 1920);
    ConsoleCapture console;
    ASSERT_TRUE(screen->SetResolutionImmediate(1280, 720, true, 60));
    EXPECT_EQ(screen->GetWindowWidth(), 1920);
    EXPECT_EQ(screen->GetWindowHeight(), 1080);
    EXPECT_EQ(screen->GetWidth(), 1280);
    EXPECT_EQ(screen->GetHeight(), 720);
    EXPECT_TRUE(screen->IsFullscreen());
    EXPECT_FALSE(screen->IsNativeFullscreen());
    EXPECT_TRUE(console.Contains("requesting fullscreen 1280 x 720 at 60 Hz\n"));
    EXPECT_TRUE(console.Contains("Setting up downscaled viewport at 1280 x 720\n"));

    ASSERT_TRUE(screen->HasDownscaledViewport());
    ASSERT_EQ(device->surfaces.size(), 2u);
    EXPECT_TRUE(device->surfaces[0].color);
    EXPECT_EQ(device->surfaces[0].width, 1280);
    EXPECT_EQ(device->surfaces[0].height, 720);
    EXPECT_EQ(device->surfaces[0].format, 0);
    EXPECT_EQ(device->surfaces[0].flags & 2048u, 2048u);
    EXPECT_FALSE(device->surfaces[1].color);
    EXPECT_EQ(device->surfaces[1].format, 2);
    // The back buffer is the downscaled pair until the mode changes.
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 1280);

    const WindowPoint corner = screen->WindowToScreen({1920.0f, 1080.0f});
    EXPECT_FLOAT_EQ(corner.x, 1280.0f);
    EXPECT_FLOAT_EQ(corner.y, 720.0f);
    const WindowPoint middle = screen->WindowToScreen({960.0f, 300.0f});
    EXPECT_FLOAT_EQ(middle.x, 960.0f * 1280.0f / 1920.0f);
    EXPECT_FLOAT_EQ(middle.y, 300.0f * 720.0f / 1080.0f);

    // The window reaching the asked size is not taken as a new size.
    screen->OnWindowResized(1280, 720);
    EXPECT_TRUE(console.Contains("Ignoring window size change to 1280x720 : waiting for fullscreen at 1280x720\n"));
    EXPECT_EQ(screen->GetWidth(), 1280);

    // Back to a window: the viewport goes and the back buffer is the real one again.
    ASSERT_TRUE(screen->SetResolutionImmediate(800, 600, false, 60));
    EXPECT_FALSE(screen->HasDownscaledViewport());
    EXPECT_EQ(device->destroyedSurfaces, 2);
    EXPECT_EQ(screen->GetWindowWidth(), 800);
    EXPECT_FALSE(screen->IsFullscreen());
}

TEST_F(ScreenManagerLinuxTest, FullscreenAtOrAboveTheDesktopIsNative)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    struct Case
    {
        int32_t width, height;
    };
    for (const Case& c : {Case{1920, 1080}, Case{-1, -1}, Case{2560, 1440}, Case{1024, 1080}})
    {
        ConsoleCapture console;
        ASSERT_TRUE(screen->SetResolutionImmediate(c.width, c.height, true, 60));
        EXPECT_TRUE(screen->IsNativeFullscreen()) << c.width << " x " << c.height;
        EXPECT_FALSE(screen->HasDownscaledViewport());
        EXPECT_EQ(screen->GetWidth(), 1920);
        EXPECT_EQ(screen->GetHeight(), 1080);
        EXPECT_TRUE(console.Contains("Using native desktop resolution 1920 x 1080\n"));
    }
    EXPECT_TRUE(device->surfaces.empty());
}

TEST_F(ScreenManagerLinuxTest, AChangeIsSavedInThePreferencesAndReported)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    ASSERT_TRUE(screen->SetResolutionImmediate(800, 600, false, 60));
    EXPECT_EQ(player.prefs["Screenmanager Resolution Width"], 800);
    EXPECT_EQ(player.prefs["Screenmanager Resolution Height"], 600);
    EXPECT_EQ(player.prefs["Screenmanager Is Fullscreen mode"], 0);
    EXPECT_EQ(player.prefs["VeltoSelectMonitor"], -1);
    EXPECT_EQ(device->GetFrameStats().GetScreenWidth(), 800);
    int width = 0, height = 0;
    SDL_GetWindowSize(screen->GetWindow(), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    ASSERT_TRUE(screen->SetResolutionImmediate(1280, 720, true, 60));
    EXPECT_EQ(player.prefs["Screenmanager Is Fullscreen mode"], 1);
    EXPECT_EQ(player.prefs["Screenmanager Resolution Width"], 1280);

    // A windowed resize follows the window at once.
    ASSERT_TRUE(screen->SetResolutionImmediate(800, 600, false, 60));
    screen->OnWindowResized(1024, 700);
    EXPECT_EQ(screen->GetWidth(), 1024);
    EXPECT_EQ(player.prefs["Screenmanager Resolution Height"], 700);
}

struct InitialSize
{
    const char* name;
    int32_t width, height;
    bool fullscreen;
    int expectedWidth, expectedHeight;
    bool forced;
};

// One window per process: SDL is started once per case.
class InitialSizeTest : public ScreenManagerLinuxTest, public testing::WithParamInterface<InitialSize>
{
};

TEST_P(InitialSizeTest, IsCheckedBeforeTheWindowIsMade)
{
    const InitialSize& c = GetParam();
    ConsoleCapture console;
    START_OR_SKIP("VELTO_TEST_DISPLAY", c.width, c.height, c.fullscreen);
    EXPECT_TRUE(console.Contains("Desktop is 1920 x 1080 @ "));
    EXPECT_EQ(console.Contains("Invalid initial resolution " + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + " - forcing to 100 x 100\n"),
              c.forced);
    int width = 0, height = 0;
    SDL_GetWindowSize(screen->GetWindow(), &width, &height);
    EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);
    // Sizes stay unset until the first resolution change.
    EXPECT_EQ(screen->GetWidth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Initial, InitialSizeTest,
                         testing::Values(InitialSize{"DesktopFullscreen", -1, -1, true, 1920, 1080, false},
                                         InitialSize{"UnsetWindowed", -1, -1, false, 100, 100, true},
                                         InitialSize{"TooNarrow", 99, 600, false, 100, 100, true},
                                         InitialSize{"Small", 320, 240, false, 320, 240, false}),
                         [](const testing::TestParamInfo<InitialSize>& info) { return std::string(info.param.name); });

TEST_F(ScreenManagerLinuxTest, ResolutionsFollowTheDesktopAndTheAllowedAspects)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    ScreenResolutionList list;
    screen->GetResolutions(list);
    ASSERT_EQ(list.size(), 31u);
    EXPECT_EQ(list[0].width, 640);
    EXPECT_EQ(list[0].height, 480);
    EXPECT_EQ(list[0].refreshRate, 60);
    EXPECT_EQ(list[30].width, 1920);
    EXPECT_EQ(list[30].height, 1080);

    // With player settings that allow only 16:9.
    player.hasPlayerSettings = true;
    screen->BuildResolutionList(list, 1920, 1080);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const ScreenResolution& r : list)
        sizes.emplace_back(r.width, r.height);
    EXPECT_EQ(
        sizes,
        (std::vector<std::pair<int32_t, int32_t>>{
            {854, 480}, {960, 540}, {1024, 576}, {1136, 640}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}}));
    EXPECT_EQ(screen->GetResolution().width, 1920);
}

TEST_F(ScreenManagerLinuxTest, AHiddenCursorStaysShownOutsideAWindow)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    ASSERT_TRUE(screen->SetResolutionImmediate(320, 240, false, 60));
    screen->SetShowCursor(false);
    EXPECT_FALSE(screen->GetShowCursor());
    EXPECT_TRUE(screen->IsCursorShown());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    screen->SetMouseInsideWindow(true);
    EXPECT_FALSE(screen->IsCursorShown());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The cursor may not be hidden at all: shown even inside.
    screen->SetCursorHidingAllowed(false);
    screen->SetShowCursor(false);
    EXPECT_TRUE(screen->IsCursorShown());
}

TEST_F(ScreenManagerLinuxTest, LosingFocusUnlocksTheCursorForGood)
{
    START_OR_SKIP("VELTO_TEST_DISPLAY");
    screen->SetCursorLockMode(kCursorLocked);
    EXPECT_EQ(screen->GetCursorLockMode(), kCursorLocked);
    screen->SetIsFocused(false);
    EXPECT_EQ(screen->GetCursorLockMode(), kCursorUnlocked);
    screen->SetCursorLockMode(kCursorConfined);
    EXPECT_EQ(screen->GetCursorLockMode(), kCursorUnlocked);
    screen->SetIsFocused(true);
    EXPECT_EQ(screen->GetCursorLockMode(), kCursorUnlocked);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

TEST_F(ScreenManagerLinuxTest, MovingToAnotherDisplayRebuildsTheListForItsDesktop)
{
    START_OR_SKIP("VELTO_TEST_TWO_SCREEN_DISPLAY");
    ASSERT_TRUE(InitDisplays());
    ASSERT_EQ(GetDisplayCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_LT(std::strlen(GetDisplayInfo(i)->name), size_t(kDisplayNameSize));
    EXPECT_EQ(GetDisplayInfo(1)->systemWidth, 1280);

    ConsoleCapture console;
    EXPECT_FALSE(screen->OnDisplayChanged(1));
    EXPECT_EQ(screen->GetSelectedMonitor(), 1);
    EXPECT_TRUE(console.Contains("Desktop is 1280 x 1024 @ "));
    EXPECT_EQ(player.prefs["VeltoSelectMonitor"], 1);
    ScreenResolutionList list;
    screen->GetResolutions(list);
    ASSERT_FALSE(list.empty());
    for (const ScreenResolution& r : list)
        EXPECT_TRUE(r.width <= 1280 && r.height <= 1024) << r.width << " x " << r.height;
    EXPECT_EQ(list[list.size() - 1].width, 1280);
    EXPECT_EQ(list[list.size() - 1].height, 1024);
    // The same display again changes nothing.
    player.prefs.clear();
    EXPECT_FALSE(screen->OnDisplayChanged(1));
    EXPECT_TRUE(player.prefs.empty());
}

TEST_F(ScreenManagerLinuxTest, InitializeFailsWithoutAWindow)
{
    // SDL without video cannot make the window: start-up must hear of it.
    ASSERT_TRUE(StartSDL("dummy", true));
    screen = CreateScreenManager();
    EXPECT_FALSE(screen->Initialize(false, 640, 480, false, 0, -1, false));
    EXPECT_EQ(screen->GetWindow(), nullptr);
}
} // namespace
