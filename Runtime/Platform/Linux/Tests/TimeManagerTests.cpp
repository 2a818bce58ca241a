#include "Runtime/Platform/Linux/Tests/TimeManagerTestSupport.h"

#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Serialization/Streams/BlockCacheReader.h"
#include "Runtime/Serialization/Streams/BlockCacheWriter.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace timetest;

namespace
{
constexpr const char* kScaleError = "Time.timeScale is out of range. Needs to be between 0 and 100.";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(TimeManagerTest, ResetGivesTheDefaultsAndTheMaximaNeverFallBelowTheFixedStep)
{
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumParticleDeltaTime(), 0.03f);

    time->SetMaximumDeltaTime(0.01f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.02f);
    time->SetMaximumParticleDeltaTime(kNaN);
    EXPECT_EQ(time->GetMaximumParticleDeltaTime(), 0.02f);

    struct Case
    {
        float step;
        float stored;
        float maximum;
    };
    const Case cases[] = {{0.0f, 0.0001f, 0.02f}, {0.05f, 0.05f, 0.05f}, {20.0f, 10.0f, 10.0f}};
    for (const Case& c : cases)
    {
        time->SetMaximumDeltaTime(0.0f);
        time->SetFixedDeltaTime(c.step);
        EXPECT_EQ(time->GetFixedDeltaTime(), c.stored) << c.step;
        EXPECT_EQ(time->GetFixedTimeState().inverseDeltaTime, 1.0f / c.stored) << c.step;
        EXPECT_EQ(time->GetMaximumDeltaTime(), c.maximum) << c.step;
    }
    // A NaN step would make every fixed-step test true: the old step stays.
    time->SetFixedDeltaTime(kNaN);
    EXPECT_EQ(time->GetFixedDeltaTime(), 10.0f);
}

TEST_F(TimeManagerTest, TimeScaleOutsideZeroToHundredIsReportedAndKept)
{
    CoreLogCapture capture;
    time->SetTimeScale(100.0f);
    EXPECT_EQ(time->GetTimeScale(), 100.0f);
    for (float rejected : {100.5f, -1.0f, kNaN})
        time->SetTimeScale(rejected);
    EXPECT_EQ(time->GetTimeScale(), 100.0f);
    EXPECT_EQ(capture.Count(kScaleError), 3u);
    time->SetTimeScale(-0.0f);
    EXPECT_EQ(time->GetTimeScale(), 0.0f);
    EXPECT_EQ(capture.Count(kScaleError), 3u);
}

TEST_F(TimeManagerTest, CheckConsistencyMakesStoredNonsenseSafe)
{
    struct Case
    {
        float step;
        float scale;
        float maximum;
        float expectedStep;
        float expectedScale;
        float expectedMaximum;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.02f, 1.0f, 0.33333334f, 0.02f, 1.0f, 0.33333334f},
        {0.00001f, 2.0f, 0.0f, 0.0001f, 2.0f, 0.0001f},
        {50.0f, 0.0f, 0.5f, 10.0f, 0.0f, 10.0f},
        {kNaN, kNaN, kNaN, 0.02f, 1.0f, 0.02f},
        {inf, 101.0f, 1.0f, 0.02f, 1.0f, 1.0f},
        {-inf, -0.5f, 1.0f, 0.02f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // As the name-matching reader leaves the stored values.
        std::vector<float> stored = {c.step, c.maximum, c.scale, c.maximum};
        dynamic_array<uint8_t> buffer(kLabelTempAlloc);
        buffer.assign(reinterpret_cast<const uint8_t*>(stored.data()),
                      reinterpret_cast<const uint8_t*>(stored.data() + stored.size()));
        ASSERT_TRUE(ReadObjectFromMemory(*time, buffer, 0));
        time->CheckConsistency();
        EXPECT_EQ(time->GetFixedDeltaTime(), c.expectedStep) << c.step;
        EXPECT_EQ(time->GetTimeScale(), c.expectedScale) << c.scale;
        EXPECT_EQ(time->GetMaximumDeltaTime(), c.expectedMaximum) << c.maximum;
        EXPECT_EQ(time->GetMaximumParticleDeltaTime(), c.expectedMaximum) << c.maximum;
    }
}

TEST_F(TimeManagerTest, TheSerializedFormIsTheFourFloatsInOrder)
{
    time->SetFixedDeltaTime(0.05f);
    time->SetMaximumDeltaTime(0.25f);
    time->SetTimeScale(2.0f);
    time->SetMaximumParticleDeltaTime(0.125f);
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*time, buffer));
    ASSERT_EQ(buffer.size(), 16u);
    float written[4];
    std::memcpy(written, buffer.data(), sizeof(written));
    EXPECT_EQ(written[0], 0.05f);
    EXPECT_EQ(written[1], 0.25f);
    EXPECT_EQ(written[2], 2.0f);
    EXPECT_EQ(written[3], 0.125f);

    time->Reset();
    ASSERT_TRUE(ReadObjectFromMemory(*time, buffer, 0));
    time->AwakeAfterLoad(0);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(time->GetFixedTimeState().smoothDeltaTime, 0.05f);
    EXPECT_EQ(time->GetFixedTimeState().inverseDeltaTime, 20.0f);
    EXPECT_EQ(time->GetTimeScale(), 2.0f);
}

TEST_F(TimeManagerTest, AfterAResetTheFirstFrameHoldsTheSecondAddsThePauseStepAndTheFirstFixedStepRunsAtZero)
{
    time->SetTimeScale(0.5f);
    time->ResetTime();
    UpdateAfter(0.1);
    EXPECT_EQ(time->GetCurTimeDouble(), 0.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    // The frame view counts the real time; the active copy is left as the reset made it.
    EXPECT_FLOAT_EQ(time->GetDynamicTime().unscaledDeltaTime, 0.1f);
    EXPECT_EQ(time->GetFrameCount(), 1);

    UpdateAfter(0.1);
    EXPECT_EQ(time->GetCurTimeDouble(), double(0.02f * 0.5f));
    EXPECT_EQ(time->GetDeltaTime(), 0.02f * 0.5f);
    // The smoothing restarted: the smoothed delta is the frame's.
    EXPECT_EQ(time->GetSmoothDeltaTime(), time->GetDeltaTime());
    EXPECT_EQ(time->GetRenderFrameCount(), 2);

    EXPECT_TRUE(time->HasPendingFixedStep());
    EXPECT_TRUE(time->AdvanceFixedStep());
    EXPECT_TRUE(time->IsInFixedTimeStep());
    EXPECT_EQ(time->GetFixedTime(), 0.0f);
    EXPECT_EQ(time->GetCurTime(), 0.0f);
    // 0.01 of game time holds no further 0.02 step.
    EXPECT_FALSE(time->AdvanceFixedStep());
    EXPECT_FALSE(time->IsInFixedTimeStep());
    EXPECT_EQ(time->GetCurTimeDouble(), double(0.02f * 0.5f));
}

TEST_F(TimeManagerTest, LaterFramesFollowRealTimeClampedAndScaled)
{
    time->ResetTime();
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    double before = time->GetCurTimeDouble();
    // Unit scale follows the clock exactly.
    UpdateAfter(0.25);
    EXPECT_NEAR(time->GetCurTimeDouble() - before, 0.25, 1e-9);

    struct Case
    {
        float scale;
        double gap;
        float expectedDelta;
    };
    const Case cases[] = {
        {2.0f, 2.0, 0.33333334f * 2.0f}, // a stall counts as the maximum step
        {1.0f, 2.0, 0.33333334f},
        {3.0f, 0.000001, 1e-5f * 3.0f}, // below 10 microseconds
        {0.5f, 0.1, 0.1f * 0.5f},
    };
    for (const Case& c : cases)
    {
        time->SetTimeScale(c.scale);
        UpdateAfter(c.gap);
        EXPECT_FLOAT_EQ(time->GetDeltaTime(), c.expectedDelta) << c.scale << " " << c.gap;
        EXPECT_FLOAT_EQ(time->GetUnscaledDeltaTime(), float(c.gap)) << c.scale << " " << c.gap;
    }
}

TEST_F(TimeManagerTest, ACaptureFrameRateAddsExactlyItsFrameWhateverTheClockSays)
{
    time->SetTimeScale(2.0f);
    time->ResetTime();
    time->SetCaptureFramerate(25);
    // Not even the first frame after the reset holds.
    UpdateAfter(3.0);
    EXPECT_EQ(time->GetCurTimeDouble(), double(0.04f * 2.0f));
    EXPECT_EQ(time->GetDeltaTime(), 0.04f * 2.0f);
    UpdateAfter(0.0);
    EXPECT_FLOAT_EQ(time->GetDeltaTime(), 0.04f * 2.0f);
}

TEST_F(TimeManagerTest, ScaleZeroStopsGameTimeAndFixedStepsButNotUnscaledTime)
{
    time->ResetTime();
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    while (time->AdvanceFixedStep())
    {
    }
    time->SetTimeScale(0.0f);
    double gameTime = time->GetCurTimeDouble();
    float fixedUnscaled = time->GetFixedUnscaledTime();
    float unscaled = time->GetUnscaledTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        UpdateAfter(0.1);
        EXPECT_FALSE(time->AdvanceFixedStep());
    }
    EXPECT_EQ(time->GetCurTimeDouble(), gameTime);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetInverseDeltaTime(), 1.0f);
    EXPECT_NEAR(time->GetUnscaledTime() - unscaled, 0.3f, 1e-5f);
    EXPECT_EQ(time->GetFixedUnscaledTime(), fixedUnscaled);
}

TEST_F(TimeManagerTest, AStallRunsAsManyFixedStepsAsFitTheCappedDelta)
{
    time->ResetTime();
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    while (time->AdvanceFixedStep())
    {
    }
    UpdateAfter(5.0);
    int steps = 0;
    while (time->AdvanceFixedStep())
    {
        ++steps;
        EXPECT_EQ(time->GetCurTime(), time->GetFixedTime());
    }
    EXPECT_EQ(steps, 16);
    EXPECT_LE(time->GetFixedTimeState().currentTime, time->GetDynamicTime().currentTime);
}

TEST_F(TimeManagerTest, SceneLoadsAndPausesMakeTheNextFramesFixedLength)
{
    time->ResetTime();
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    UpdateAfter(0.5);
    double loadedAt = time->GetCurTimeDouble();
    time->NotifySceneLoaded();
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), 0.0f);
    UpdateAfter(1.0);
    EXPECT_EQ(time->GetCurTimeDouble(), loadedAt);
    UpdateAfter(1.0);
    EXPECT_FLOAT_EQ(time->GetTimeSinceLevelLoad(), 0.02f);
    time->SetPause(false);
    UpdateAfter(1.0);
    EXPECT_FLOAT_EQ(time->GetDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, TheStateRecordIs197BytesAndRestoresEveryField)
{
    time->SetTimeScale(1.5f);
    time->SetFixedDeltaTime(0.025f);
    time->SetCaptureFramerate(30);
    UpdateAfter(0.1);
    UpdateAfter(0.1);
    time->AdvanceFixedStep();
    time->LimitFrameRate(0.0f);

    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    MemoryBlockSink sink(&bytes);
    BlockCacheWriter writer;
    writer.Init(&sink);
    time->WriteState(writer);
    ASSERT_TRUE(writer.Complete());
    ASSERT_EQ(bytes.size(), TimeManager::kStateRecordSize);
    // Spot checks of the packed layout: the frame count after the three flags, the time scale at 45.
    int32_t frameCount;
    std::memcpy(&frameCount, bytes.data() + 3, 4);
    EXPECT_EQ(frameCount, 2);
    float scale;
    std::memcpy(&scale, bytes.data() + 45, 4);
    EXPECT_EQ(scale, 1.5f);

    TimeManager* other =
        static_cast<TimeManager*>(Object::Produce(&TimeManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
    other->Reset();
    MemoryBlockSource source(&bytes);
    BlockCacheReader reader;
    reader.Init(&source, 0, bytes.size());
    EXPECT_TRUE(other->ReadState(reader));
    reader.End();

    dynamic_array<uint8_t> again(kLabelTempAlloc);
    MemoryBlockSink againSink(&again);
    BlockCacheWriter againWriter;
    againWriter.Init(&againSink);
    other->WriteState(againWriter);
    ASSERT_TRUE(againWriter.Complete());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.begin(), again.end()));
    EXPECT_EQ(other->GetCaptureFramerate(), 30);
    EXPECT_EQ(other->GetFixedDeltaTime(), 0.025f);
    EXPECT_TRUE(other->IsInFixedTimeStep());
}

TEST_F(TimeManagerTest, AStateRecordWithUnusableTimesIsRefusedWhole)
{
    dynamic_array<uint8_t> good(kLabelTempAlloc);
    MemoryBlockSink sink(&good);
    BlockCacheWriter writer;
    writer.Init(&sink);
    time->WriteState(writer);
    ASSERT_TRUE(writer.Complete());

    struct Case
    {
        uint32_t offset;
        bool isDouble;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Offsets: zero time 19, time scale 45, the dynamic current time 65, the fixed step 65 + 44 + 24.
    const Case cases[] = {{19, true, nan}, {45, false, nan},  {45, false, 100.5}, {45, false, -1.0},
                          {65, true, inf}, {133, false, 0.0}, {133, false, 11.0}, {133, false, nan}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bad(kLabelTempAlloc);
        bad.assign(good.begin(), good.end());
        if (c.isDouble)
            std::memcpy(bad.data() + c.offset, &c.value, 8);
        else
        {
            float value = float(c.value);
            std::memcpy(bad.data() + c.offset, &value, 4);
        }
        time->SetTimeScale(3.0f);
        CoreLogCapture capture;
        MemoryBlockSource source(&bad);
        BlockCacheReader reader;
        reader.Init(&source, 0, bad.size());
        EXPECT_FALSE(time->ReadState(reader)) << c.offset << " " << c.value;
        reader.End();
        EXPECT_EQ(time->GetTimeScale(), 3.0f);
        EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
        EXPECT_TRUE(capture.Contains("The time state record holds invalid times and was ignored."));
    }
}

namespace
{
double g_Slept = 0.0;
int g_Sleeps = 0;
void FakeSleep(double seconds)
{
    g_Slept += seconds;
    ++g_Sleeps;
    FakeClock::now += seconds;
}

class LimiterTest : public TimeManagerTest
{
protected:
    void SetUp() override
    {
        TimeManagerTest::SetUp();
        g_Slept = 0.0;
        g_Sleeps = 0;
        m_PreviousSleep = SetSleepSecondsHook(&FakeSleep);
    }
    void TearDown() override
    {
        SetSleepSecondsHook(m_PreviousSleep);
        TimeManagerTest::TearDown();
    }

private:
    SleepSecondsHook m_PreviousSleep = nullptr;
};
} // namespace

TEST_F(LimiterTest, SixtyFramesSleepTheRestOfTheFrameAndAdvanceTheReferenceByOneFrame)
{
    time->LimitFrameRate(0.0f);
    double reference = time->GetLastFrameLimitTime();
    FakeClock::stepPerReading = 0.000001;
    FakeClock::now = reference + 0.005;
    time->LimitFrameRate(60.0f);
    EXPECT_EQ(g_Sleeps, 1);
    EXPECT_NEAR(g_Slept, 0.0115667, 0.00001);
    EXPECT_NEAR(time->GetLastFrameLimitTime() - reference, 1.0 / 60.0 - 0.0001, 1e-9);
}

TEST_F(LimiterTest, NoTargetNeverSleepsAndALateFrameDoesNotWait)
{
    for (float target : {0.0f, -1.0f, kNaN})
    {
        FakeClock::now += 0.001;
        time->LimitFrameRate(target);
        EXPECT_EQ(time->GetLastFrameLimitTime(), FakeClock::now);
    }
    FakeClock::now += 0.05;
    time->LimitFrameRate(60.0f);
    EXPECT_EQ(g_Sleeps, 0);
    EXPECT_EQ(time->GetLastFrameLimitTime(), FakeClock::now);
}

TEST_F(LimiterTest, AClockThatStopsEndsTheSpinAfterAThousandReadings)
{
    time->LimitFrameRate(0.0f);
    FakeClock::now = time->GetLastFrameLimitTime() + 0.005;
    double frozenAt = FakeClock::now;
    // The sleep returns at once and the clock never moves again.
    SetSleepSecondsHook([](double) {});
    FakeClock::readings = 0;
    time->LimitFrameRate(60.0f);
    EXPECT_EQ(time->GetLastFrameLimitTime(), frozenAt);
    EXPECT_GE(FakeClock::readings, 1000);
    EXPECT_LE(FakeClock::readings, 1005);
}

TEST(PlatformClock, TheFirstReadingIsExactlyZeroAndLaterOnesDoNotGoBack)
{
    // The other tests of this program read the fake clock only, so this is the process's first reading.
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    EXPECT_GE(GetTimeSinceStartup(), 0.0);

    MonotonicStopwatch clock;
    EXPECT_EQ(clock.Read(), 0.0);
    double previous = 0.0;
    for (int i = 0; i < 100; ++i)
    {
        double now = clock.Read();
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_EQ(InverseOrOne(0.5f), 2.0f);
    EXPECT_EQ(InverseOrOne(0.00001f), 1.0f);
    EXPECT_EQ(TicksToNanoseconds(123456789ull), 123456789ull);
}
