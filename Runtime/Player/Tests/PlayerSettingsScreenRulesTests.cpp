#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

using playertest::PlayerClassesTest;

namespace
{
class ScreenRulesTest : public PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        settings = Make<PlayerSettings>();
    }

    PlayerSettings* settings = nullptr;
};
} // namespace

TEST_F(ScreenRulesTest, SizesFallIntoTheFirstAspectClassWithinTheToleranceNeverIntoOthers)
{
    struct Case
    {
        int32_t width, height;
        AspectRatios allowed; // others, 4:3, 5:4, 16:10, 16:9
        bool expected;
    };
    const AspectRatios all{true, true, true, true, true};
    const AspectRatios onlyOthers{true, false, false, false, false};
    const Case cases[] = {
        {1024, 768, all, true},
        {1024, 768, onlyOthers, false},
        {1280, 1024, {false, false, true, false, false}, true},
        {1440, 900, {false, false, false, true, false}, true},
        {1920, 1080, {false, false, false, false, true}, true},
        {1920, 1080, {true, true, true, true, false}, false},
        {2560, 1080, onlyOthers, true},
        {2560, 1080, {false, true, true, true, true}, false},
        // 1.29 lies within reach of both 5:4 and 4:3.
        {129, 100, {false, true, false, false, false}, true},
        {129, 100, {false, false, true, false, false}, true},
        {129, 100, {true, false, false, true, true}, false},
        // 1.55 is 0.05 away from 16:10: no match, so Others decides.
        {31, 20, {false, false, false, true, false}, false},
        {31, 20, onlyOthers, true},
        {0, 768, onlyOthers, true},
        {1024, 0, {false, true, true, true, true}, false},
    };
    for (const Case& c : cases)
    {
        settings->m_SupportedAspectRatios = c.allowed;
        EXPECT_EQ(settings->IsAspectRatioAllowed(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST_F(ScreenRulesTest, OrientationFlagsAreCheckedAndAutoRotationKeepsPortrait)
{
    CoreLogCapture log;
    EXPECT_FALSE(settings->GetAutorotationAllowed(7));
    EXPECT_TRUE(log.Contains("orientation out of range"));
    settings->SetAutorotationAllowed(-1, false);
    EXPECT_TRUE(log.Contains("orientation out of range, ignoring"));

    ASSERT_EQ(settings->defaultScreenOrientation, PlayerSettings::kAutoRotation);
    for (int32_t orientation : {1, 2, 3})
        settings->SetAutorotationAllowed(orientation, false);
    EXPECT_FALSE(log.Contains("all orientations are disabled"));
    settings->SetAutorotationAllowed(0, false);
    EXPECT_EQ(log.Count("all orientations are disabled for auto-rotation. Enabling Portrait"), 1u);
    EXPECT_TRUE(settings->GetAutorotationAllowed(0));
    EXPECT_FALSE(settings->GetAutorotationAllowed(3));

    // Without auto-rotation as the default, every flag may be cleared.
    settings->defaultScreenOrientation = 1;
    settings->SetAutorotationAllowed(0, false);
    for (int32_t orientation = 0; orientation < 4; ++orientation)
        EXPECT_FALSE(settings->GetAutorotationAllowed(orientation)) << orientation;
    EXPECT_EQ(log.Count("all orientations are disabled"), 1u);
}

TEST_F(ScreenRulesTest, TheDeprecatedFullscreenModeIsReplacedWithAWarning)
{
    CoreLogCapture log;
    settings->SetMacFullscreenMode(2);
    EXPECT_EQ(settings->GetMacFullscreenMode(), 2);
    EXPECT_TRUE(log.Lines().empty());
    settings->SetMacFullscreenMode(0);
    EXPECT_EQ(settings->GetMacFullscreenMode(), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_EQ(log.Lines()[0].text, "MacFullscreenMode.CaptureDisplay is deprecated and no longer supported. Will use "
                                   "MacFullscreenMode.FullscreenWindow instead.");
}
