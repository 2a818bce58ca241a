// VeltoEngine.Time's bindings over the world's time manager.

#include "Runtime/Platform/Linux/TimeManager.h"
#include "Tests/Support/CoreLogCapture.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <limits>

using namespace bindingtest;

namespace
{
using TimeBindings = BindingWorldTest;

constexpr const char* kScaleOutOfRange = "Time.timeScale is out of range. Needs to be between 0 and 100.";

std::string FixedStep(float value)
{
    return RunScript("TimeCases", "FixedStep", {&value});
}
} // namespace

TEST_F(TimeBindings, TheFixedStepIsClampedAndLiftsTheFrameMaximum)
{
    // "<fixedDeltaTime> <maximumDeltaTime> <maximumParticleDeltaTime>"
    EXPECT_EQ(FixedStep(0.0f), "0.0001 0.333333343 0.03");
    EXPECT_EQ(world.time->GetFixedDeltaTime(), 9.99999975e-05f);
    EXPECT_EQ(FixedStep(-1.0f), "0.0001 0.333333343 0.03");
    EXPECT_EQ(FixedStep(25.0f), "10 10 0.03");
    // Not a number keeps the step.
    EXPECT_EQ(FixedStep(std::numeric_limits<float>::quiet_NaN()), "10 10 0.03");
    EXPECT_EQ(world.time->GetFixedDeltaTime(), 10.0f);
}

TEST_F(TimeBindings, TheMaximumsStayAtLeastTheFixedStep)
{
    EXPECT_EQ(FixedStep(0.02f), "0.02 0.333333343 0.03");
    float maximum = 0.01f;
    float particleMaximum = 0.01f;
    EXPECT_EQ(RunScript("TimeCases", "Maximums", {&maximum, &particleMaximum}), "0.02 0.02");
    // A later, larger step lifts only the frame maximum.
    EXPECT_EQ(FixedStep(0.05f), "0.05 0.05 0.02");
}

TEST_F(TimeBindings, TheScaleAcceptsZeroToOneHundredAndLogsAndKeepsOthers)
{
    CoreLogCapture log;
    struct Case
    {
        float value;
        const char* expected;
        size_t logged;
    };
    for (const Case& c : {Case{100.0f, "100", 0}, Case{0.0f, "0", 0}, Case{100.5f, "0", 1}, Case{-0.1f, "0", 2}})
    {
        float value = c.value;
        EXPECT_EQ(RunScript("TimeCases", "Scale", {&value}), c.expected) << c.value;
        EXPECT_EQ(log.Count(kScaleOutOfRange), c.logged) << c.value;
    }
    EXPECT_EQ(world.time->GetTimeScale(), 0.0f);
}

TEST_F(TimeBindings, InsideAFixedStepTheTimeIsTheFixedTime)
{
    ASSERT_TRUE(world.time->AdvanceFixedStep());
    // "<time == fixedTime> <inFixedTimeStep> <time> <deltaTime> <fixedDeltaTime>"
    EXPECT_EQ(RunScript("TimeCases", "Step"), "true true 0 0.02 0.02");
    while (world.time->AdvanceFixedStep())
    {
    }
    EXPECT_EQ(RunScript("TimeCases", "Step").substr(0, 10), "true false");
}

TEST_F(TimeBindings, RealTimeMovesWithinOneCallWhileTheUnscaledTimeStands)
{
    EXPECT_EQ(RunScript("TimeCases", "Clocks"), "true true");
    int32_t rate = -5;
    EXPECT_EQ(RunScript("TimeCases", "CaptureFramerate", {&rate}), "-5");
    EXPECT_EQ(world.time->GetCaptureFramerate(), -5);
}
