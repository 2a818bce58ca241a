// The display table over stand-in SDL display functions, and activation of a second display.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Platform/Linux/Window/Tests/RecordingWindowDevice.h"
#include "Runtime/Platform/Linux/Window/Tests/WindowTestSupport.h"

#include <cstring>

namespace
{
using windowtest::ConsoleCapture;

int g_DisplayCount = 0;
int FakeDisplayCount()
{
    return g_DisplayCount;
}
// Display i is 1000 + i pixels wide, side by side.
int FakeDisplayBounds(int display, SDL_Rect* rect)
{
    *rect = {display * 2000, 10, 1000 + display, 700};
    return 0;
}
const char* FakeDisplayName(int display)
{
    return display == 1 ? "A monitor whose name is far longer than the record holds" : "Main";
}

class DisplaysTest : public windowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_Previous = SetSDLVideoFunctions({nullptr, &FakeDisplayCount, &FakeDisplayBounds, &FakeDisplayName});
    }
    void TearDown() override
    {
        SetSDLVideoFunctions(m_Previous);
        ClearDisplays();
        DestroyScreenManager();
        if (HasGfxDevice())
            DestroyMainGfxDevice();
        ResetGfxDeviceCommandLineSettings();
        WindowTest::TearDown();
    }

private:
    SDLVideoFunctions m_Previous = {};
};

TEST_F(DisplaysTest, AtMostEightDisplaysAreKeptWithTheirBoundsAndShortenedNames)
{
    g_DisplayCount = 10;
    ASSERT_TRUE(InitDisplays());
    ASSERT_EQ(GetDisplayCount(), kMaxDisplays);
    for (int32_t i = 0; i < kMaxDisplays; ++i)
    {
        const DisplayRecord* record = GetDisplayInfo(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->index, i);
        EXPECT_EQ(record->deviceIndex, i);
        EXPECT_EQ(record->systemWidth, 1000 + i);
        EXPECT_EQ(record->renderingWidth, 1000 + i);
        EXPECT_EQ(record->x, i * 2000);
        EXPECT_EQ(record->yCopy, 10);
        EXPECT_TRUE(record->present);
        EXPECT_EQ(record->primary, i == 0);
        EXPECT_EQ(record->active, i == 0);
    }
    EXPECT_EQ(std::strlen(GetDisplayInfo(1)->name), size_t(kDisplayNameSize - 1));
    EXPECT_EQ(std::strncmp(GetDisplayInfo(1)->name, FakeDisplayName(1), kDisplayNameSize - 1), 0);
    EXPECT_STREQ(GetDisplayInfo(0)->name, "Main");
}

TEST_F(DisplaysTest, QueriesOutsideTheTableAnswerNothing)
{
    g_DisplayCount = 2;
    ASSERT_TRUE(InitDisplays());
    for (int32_t outside : {-1, 2, 100})
    {
        EXPECT_EQ(GetDisplayInfo(outside), nullptr) << outside;
        EXPECT_FALSE(IsDisplayActive(outside)) << outside;
        int32_t width = 7, height = 9;
        GetDisplaySystemSize(outside, width, height);
        GetDisplayRenderingSize(outside, width, height);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 9);
        EXPECT_FALSE(ActivateDisplay(outside));
    }
    int32_t width = 0, height = 0;
    GetDisplaySystemSize(1, width, height);
    EXPECT_EQ(width, 1001);
    EXPECT_EQ(height, 700);

    ClearDisplays();
    EXPECT_EQ(GetDisplayCount(), 0);
    EXPECT_TRUE(IsDisplayActive(0));
}

TEST_F(DisplaysTest, TheNullRendererKeepsTheTableEmpty)
{
    g_DisplayCount = 2;
    SetForcedRenderer(kGfxRendererNull);
    EXPECT_FALSE(InitDisplays());
    EXPECT_EQ(GetDisplayCount(), 0);
    EXPECT_EQ(GetDisplayInfo(0), nullptr);
}

TEST_F(DisplaysTest, ActivatingASecondDisplayLocksTheMainWindowOnceAndKeepsTheDeviceAnswer)
{
    ASSERT_TRUE(StartSDL("dummy"));
    g_DisplayCount = 2;
    ASSERT_TRUE(InitDisplays());
    auto* device = new windowtest::RecordingWindowDevice(kGfxRendererNull);
    SetMainGfxDevice(device);
    ScreenManagerLinux* screen = CreateScreenManager();

    ConsoleCapture console;
    device->displayAnswer = false;
    EXPECT_TRUE(ActivateDisplay(1));
    EXPECT_FALSE(IsDisplayActive(1));
    device->displayAnswer = true;
    EXPECT_TRUE(ActivateDisplay(1));
    EXPECT_TRUE(IsDisplayActive(1));

    EXPECT_EQ(console.Count("requesting resize 1000 x 700\n"), 1u);
    EXPECT_TRUE(screen->IsDisplayLocked());
    EXPECT_TRUE(screen->IsFullscreen());
    EXPECT_EQ(device->initializedDisplays, (std::vector<int32_t>{1, 1}));

    // A locked display ignores resizes and display changes; display 0 reports the screen's size.
    const int32_t windowWidth = screen->GetWindowWidth();
    screen->OnWindowResized(320, 200);
    EXPECT_EQ(screen->GetWindowWidth(), windowWidth);
    EXPECT_FALSE(screen->OnDisplayChanged(1));
    EXPECT_EQ(screen->GetSelectedMonitor(), -1);
    int32_t width = 0, height = 0;
    GetDisplayRenderingSize(0, width, height);
    EXPECT_EQ(width, screen->GetWidth());
    EXPECT_EQ(height, screen->GetHeight());
    // Display 0 needs no device.
    EXPECT_TRUE(ActivateDisplay(0));
    EXPECT_EQ(device->initializedDisplays.size(), 2u);
}
} // namespace
