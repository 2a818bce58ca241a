// The per-frame advance of game time, the settings' defaults and clamp, and the remap pass, each against the
// exact float and double values the frame step produces.

#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"

#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

#include <bit>
#include <cstring>
#include <vector>

using namespace timetest;

namespace
{
class FrameStepTest : public TimeManagerTest
{
protected:
    // A reset followed by the swallowed frame and the fixed 0.02 s frame: later frames follow the clock.
    void StartFollowingTheClock()
    {
        time->ResetTime();
        UpdateAfter(0.0);
        UpdateAfter(0.0);
    }

    // Stores the four settings as loading would, without the setters' checks.
    void Store(float step, float maximum, float scale, float particleMaximum)
    {
        std::vector<float> stored = {step, maximum, scale, particleMaximum};
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(reinterpret_cast<const uint8_t*>(stored.data()),
                      reinterpret_cast<const uint8_t*>(stored.data() + stored.size()));
        ASSERT_TRUE(ReadObjectFromMemory(*time, buffer, 0));
    }
};

class CountingFunctor : public RemapFunctor
{
public:
    InstanceID Remap(InstanceID id, uint32_t) override
    {
        ++visits;
        return id;
    }
    int visits = 0;
};
} // namespace

TEST_F(FrameStepTest, ResetWritesTheFourDefaultsBitForBitAndLeavesTheFixedInverse)
{
    Store(0.5f, 0.75f, 3.0f, 0.625f);
    time->AwakeAfterLoad(0);
    ASSERT_EQ(time->GetFixedTimeState().inverseDeltaTime, 2.0f);
    time->Reset();
    EXPECT_EQ(std::bit_cast<uint32_t>(time->GetFixedDeltaTime()), 0x3CA3D70Au);
    EXPECT_EQ(std::bit_cast<uint32_t>(time->GetMaximumDeltaTime()), 0x3EAAAAABu);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(time->GetMaximumParticleDeltaTime()), 0x3CF5C28Fu);
    // Only the next load derives it again.
    EXPECT_EQ(time->GetFixedTimeState().inverseDeltaTime, 2.0f);
}

TEST_F(FrameStepTest, CheckConsistencyClampsTheStepAndRaisesBothMaxima)
{
    struct Case
    {
        float step;
        uint32_t expectedStepBits;
        float expectedMaximum;
        float expectedParticleMaximum;
    };
    const Case cases[] = {
        {0.0f, 0x38D1B717u, 0.33333334f, 0.03f},
        {20.0f, std::bit_cast<uint32_t>(10.0f), 10.0f, 10.0f},
        {0.5f, std::bit_cast<uint32_t>(0.5f), 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Store(c.step, 0.33333334f, 1.0f, 0.03f);
        time->CheckConsistency();
        EXPECT_EQ(std::bit_cast<uint32_t>(time->GetFixedDeltaTime()), c.expectedStepBits) << c.step;
        EXPECT_EQ(time->GetMaximumDeltaTime(), c.expectedMaximum) << c.step;
        EXPECT_EQ(time->GetMaximumParticleDeltaTime(), c.expectedParticleMaximum) << c.step;
    }
}

TEST_F(FrameStepTest, ALongFrameAdvancesTheMaximumAndTheLossIsNeverCaughtUp)
{
    StartFollowingTheClock();
    double before = time->GetCurTimeDouble();
    UpdateAfter(2.0);
    EXPECT_EQ(time->GetCurTimeDouble(), before + double(0.33333334f));
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(time->GetUnscaledDeltaTime(), 2.0f);
    // The next frame measures from the new zero time.
    double afterStall = time->GetCurTimeDouble();
    UpdateAfter(0.1);
    EXPECT_NEAR(time->GetCurTimeDouble() - afterStall, 0.1, 1e-9);
}

TEST_F(FrameStepTest, TheTimeScaleScalesEachStepAndNearOneTakesTheClock)
{
    StartFollowingTheClock();

    // Within 0.000001 of 1: the target time itself, not old + step x scale.
    time->SetTimeScale(1.0000005f);
    double before = time->GetCurTimeDouble();
    UpdateAfter(0.3);
    EXPECT_NEAR(time->GetCurTimeDouble() - before, 0.3, 1e-9);

    time->SetTimeScale(2.0f);
    before = time->GetCurTimeDouble();
    UpdateAfter(0.125);
    EXPECT_EQ(time->GetCurTimeDouble(), before + double(float(0.125) * 2.0f));

    time->SetTimeScale(0.0f);
    before = time->GetCurTimeDouble();
    float unscaled = time->GetUnscaledTime();
    UpdateAfter(0.25);
    EXPECT_EQ(time->GetCurTimeDouble(), before);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetInverseDeltaTime(), 1.0f);
    EXPECT_FLOAT_EQ(time->GetUnscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(time->GetUnscaledTime() - unscaled, 0.25f);
}

TEST_F(FrameStepTest, UpdatesCloserThanTenMicrosecondsAdvanceTheMinimumStep)
{
    StartFollowingTheClock();
    for (float scale : {1.0f, 3.0f})
    {
        time->SetTimeScale(scale);
        double before = time->GetCurTimeDouble();
        UpdateAfter(0.000002);
        EXPECT_EQ(time->GetCurTimeDouble(), before + double(0.00001f * scale)) << scale;
        // Deltas at the minimum have no usable inverse.
        if (scale == 1.0f)
        {
            EXPECT_EQ(time->GetInverseDeltaTime(), 1.0f);
        }
    }
}

TEST_F(FrameStepTest, ACaptureRateStepsRegardlessOfTheClockAndKeepsAPendingSkip)
{
    time->SetTimeScale(0.5f);
    time->ResetTime();
    time->SetCaptureFramerate(50);
    for (int frame = 1; frame <= 3; ++frame)
    {
        UpdateAfter(frame * 0.7);
        EXPECT_EQ(time->GetDeltaTime(), float(double(0.02f * 0.5f))) << frame;
    }
    EXPECT_NEAR(time->GetCurTimeDouble(), 3 * 0.01, 1e-7);

    // The skip set by the reset is still pending: the first real-time frame is swallowed.
    time->SetCaptureFramerate(0);
    double held = time->GetCurTimeDouble();
    UpdateAfter(0.5);
    EXPECT_EQ(time->GetCurTimeDouble(), held);
    // The capture frames already used up the fixed first frame; the swallowed second is absorbed as a stall.
    UpdateAfter(0.5);
    EXPECT_EQ(time->GetCurTimeDouble(), held + double(0.33333334f * 0.5f));
}

TEST_F(FrameStepTest, WhileHeldOnlyTheFrameCountersMove)
{
    StartFollowingTheClock();
    UpdateAfter(0.1);
    TimeState dynamicBefore = time->GetDynamicTime();
    TimeState activeBefore = time->GetActiveTime();
    int32_t frames = time->GetFrameCount();
    time->SetHold(true);
    UpdateAfter(0.2);
    UpdateAfter(0.2);
    EXPECT_EQ(time->GetFrameCount(), frames + 2);
    EXPECT_EQ(time->GetRenderFrameCount(), frames + 2);
    EXPECT_EQ(std::memcmp(&time->GetDynamicTime(), &dynamicBefore, sizeof(TimeState)), 0);
    EXPECT_EQ(std::memcmp(&time->GetActiveTime(), &activeBefore, sizeof(TimeState)), 0);

    // Released: the held time is absorbed like a stall, clamped to the maximum step.
    time->SetHold(false);
    UpdateAfter(0.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f);
}

TEST_F(FrameStepTest, TheFirstFrameAfterAResetRecordsOnlyTheRealTime)
{
    StartFollowingTheClock();
    UpdateAfter(0.1);
    time->ResetTime();
    TimeState activeBefore = time->GetActiveTime();
    TimeState dynamicBefore = time->GetDynamicTime();
    UpdateAfter(0.4);
    EXPECT_EQ(std::memcmp(&time->GetActiveTime(), &activeBefore, sizeof(TimeState)), 0);
    EXPECT_EQ(time->GetDynamicTime().currentTime, dynamicBefore.currentTime);
    EXPECT_EQ(time->GetDynamicTime().deltaTime, dynamicBefore.deltaTime);
    EXPECT_NEAR(time->GetDynamicTime().unscaledTime, 0.4, 1e-9);
    EXPECT_FLOAT_EQ(time->GetDynamicTime().unscaledDeltaTime, 0.4f);
}

TEST_F(FrameStepTest, RemappingVisitsNothingAndChangesNothing)
{
    Store(0.05f, 0.25f, 2.0f, 0.125f);
    CountingFunctor functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    time->RemapReferences(remapper);
    EXPECT_EQ(functor.visits, 0);
    EXPECT_EQ(remapper.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(time->GetTimeScale(), 2.0f);
    EXPECT_EQ(time->GetMaximumParticleDeltaTime(), 0.125f);
}
