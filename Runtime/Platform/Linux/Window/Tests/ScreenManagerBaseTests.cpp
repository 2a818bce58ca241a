// The screen manager's base: the deferred request and its completion, the shared routines and the
// cursor re-application, through a platform stand-in that records what reaches it.

#include "Runtime/Platform/Linux/Window/ScreenManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ImmediateCall
{
    int32_t width, height;
    bool fullscreen;
    int32_t refresh;
    bool operator==(const ImmediateCall&) const = default;
};

class RecordingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refresh) override
    {
        immediate.push_back({width, height, fullscreen, refresh});
        return false;
    }
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
    bool GetShowCursor() const override { return m_CursorVisible; }
    void SetShowCursor(bool visible) override
    {
        shown.push_back(visible);
        m_CursorVisible = visible;
    }
    int32_t GetCursorLockMode() const override { return lockMode; }
    void SetCursorLockMode(int32_t mode) override { lockMode = mode; }

    std::vector<ImmediateCall> immediate;
    std::vector<bool> shown;
    int32_t lockMode = 0;
};

TEST(ScreenManagerBaseTest, APendingRequestIsAppliedOnceAndOnlyTheLastCounts)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyPendingResolution());
    EXPECT_TRUE(screen.immediate.empty());

    screen.RequestResolution(800, 600, true, 60);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_FALSE(screen.ApplyPendingResolution());
    ASSERT_EQ(screen.immediate.size(), 1u);
    EXPECT_EQ(screen.immediate[0], (ImmediateCall{800, 600, true, 60}));
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_EQ(screen.GetRequestedFullscreen(), -1);

    screen.RequestResolution(640, 480, false, 50);
    screen.RequestResolution(1280, 720, false, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    ASSERT_EQ(screen.immediate.size(), 2u);
    // An unset refresh rate is the current resolution's (0 in the base).
    EXPECT_EQ(screen.immediate[1], (ImmediateCall{1280, 720, false, 0}));
}

TEST(ScreenManagerBaseTest, AFullscreenRequestAloneKeepsTheCurrentSize)
{
    RecordingScreen screen;
    screen.SetFullscreenFromScript(false); // already windowed: no request
    EXPECT_FALSE(screen.ApplyPendingResolution());

    screen.SetFullscreenFromScript(true);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    ASSERT_EQ(screen.immediate.size(), 1u);
    EXPECT_EQ(screen.immediate[0], (ImmediateCall{1024, 768, true, 0}));

    // Reissuing makes the current mode pending again without applying it.
    screen.ReissueResolutionRequest();
    EXPECT_EQ(screen.GetRequestedWidth(), 1024);
    EXPECT_EQ(screen.GetRequestedFullscreen(), 0);
    EXPECT_EQ(screen.immediate.size(), 1u);
}

TEST(ScreenManagerBaseTest, ClosestResolutionIsTheFirstOfTheSmallestDistance)
{
    ScreenResolutionList list;
    EXPECT_EQ(ScreenManager::FindClosestResolution(list, 800, 600), -1);
    list.push_back({640, 480, 60});
    list.push_back({800, 600, 60});
    list.push_back({1024, 768, 60});
    struct Case
    {
        int32_t width, height, expected;
    };
    for (const Case& c : {Case{790, 610, 1}, Case{720, 540, 0}, Case{5000, 5000, 2}, Case{0, 0, 0}})
        EXPECT_EQ(ScreenManager::FindClosestResolution(list, c.width, c.height), c.expected)
            << c.width << " x " << c.height;
}

TEST(ScreenManagerBaseTest, MouseInsideReappliesVisibilityHiddenOnlyWhileLocked)
{
    struct Case
    {
        int32_t lockMode;
        bool passed;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}})
        for (bool inside : {true, false})
        {
            RecordingScreen screen;
            screen.lockMode = c.lockMode;
            screen.SetMouseInsideWindow(inside);
            EXPECT_EQ(screen.GetMouseInsideWindow(), inside);
            ASSERT_EQ(screen.shown.size(), 1u);
            EXPECT_EQ(screen.shown[0], c.passed) << "lock mode " << c.lockMode;
            // The visibility the game asked for survives the re-application.
            EXPECT_TRUE(screen.GetShowCursor());
        }

    RecordingScreen hidden;
    hidden.SetShowCursor(false);
    hidden.SetMouseInsideWindow(true);
    EXPECT_EQ(hidden.shown.back(), false);
}

TEST(ScreenManagerBaseTest, OrientationMaskFocusAndLockPermission)
{
    RecordingScreen screen;
    screen.SetAllowedOrientation(kAutorotateLandscapeLeft, true);
    screen.SetAllowedOrientation(kAutorotateLandscapeRight, true);
    screen.SetAllowedOrientation(kAutorotateLandscapeLeft, false);
    EXPECT_EQ(screen.GetAllowedOrientations(), kAutorotateLandscapeRight);

    screen.lockMode = kCursorLocked;
    screen.SetIsFocused(false);
    EXPECT_FALSE(screen.IsFocused());
    EXPECT_EQ(screen.lockMode, kCursorUnlocked);

    screen.lockMode = kCursorConfined;
    screen.SetCursorLockingAllowed(true);
    EXPECT_EQ(screen.lockMode, kCursorConfined);
    screen.SetCursorLockingAllowed(false);
    EXPECT_EQ(screen.lockMode, kCursorUnlocked);
}
} // namespace
