#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <gtest/gtest.h>

namespace
{
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}

struct FakeClockScope
{
    GfxStatsClock previous;
    explicit FakeClockScope(double now) : previous(SetGfxStatsClock(&FakeClock)) { s_FakeNow = now; }
    ~FakeClockScope() { SetGfxStatsClock(previous); }
};
} // namespace

TEST(GfxDeviceStats, ScreenParamsDefaultAndRecompute)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenBytes(), 49152);

    stats.SetScreenParams(1920, 1080, 4, 4, 4);
    EXPECT_EQ(stats.GetScreenBytes(), 24883200);

    // A negative count keeps its value; the total follows the new size.
    stats.SetScreenParams(100, 10, -1, 2, -5);
    EXPECT_EQ(stats.GetScreenWidth(), 100);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * 10 * (4 + 2 + 4));

    // A screen too large for the 32-bit total saturates instead of wrapping negative.
    stats.SetScreenParams(65536, 65536, 4, 4, 4);
    EXPECT_EQ(stats.GetScreenBytes(), INT32_MAX);
}

TEST(GfxDeviceStats, CountsOnlyWhileCollecting)
{
    FakeClockScope clock(1.0);
    GfxDeviceStats stats;
    stats.AddDraw(10, 30, 2, 1);
    stats.AddSetPassCall();
    stats.AddUpload(1, 100);
    stats.AddRenderTargetChange();
    stats.AddDynamicBatch(1, 2, 3, 50);
    for (int i = 0; i < GfxDeviceStats::kDrawCounterCount; ++i)
        EXPECT_EQ(stats.GetDrawCounter(i), 0) << i;
    for (int i = 0; i < GfxDeviceStats::kUploadCounterCount; ++i)
        EXPECT_EQ(stats.GetUploadCounter(i), 0) << i;

    stats.BeginTiming();
    EXPECT_TRUE(stats.IsCollecting());
    stats.AddDraw(10, 30, 2, 3);
    stats.AddUpload(2, 64);
    stats.AddDynamicBatch(1, 2, 3, int64_t(5) << 32);
    stats.AddDynamicBatch(0, 0, 0, 7);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kBatches), 1);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDrawCalls), 3);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kPrimitives), 20);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kPrimitivesSecond), 20);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kVertices), 60);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDynamicBatches), 2);
    EXPECT_EQ(stats.GetDynamicBatchNanoseconds(), (int64_t(5) << 32) + 7);
    EXPECT_EQ(stats.GetUploadCounter(GfxDeviceStats::kUploadBytesB), 64);
    EXPECT_EQ(stats.GetUploadCounter(GfxDeviceStats::kUploadCountB), 1);
    EXPECT_EQ(stats.GetUploadCounter(GfxDeviceStats::kUploadBytesA), 0);

    s_FakeNow = 1.25;
    stats.EndTimingMain();
    EXPECT_FALSE(stats.IsCollecting());
    EXPECT_FLOAT_EQ(stats.GetMainThreadTime(), 0.25f);
    stats.AddSetPassCall();
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kSetPassCalls), 0);

    // Times accumulate across frames; the render side keeps its own sum.
    stats.BeginTiming();
    s_FakeNow = 2.0;
    stats.EndTimingMain();
    EXPECT_FLOAT_EQ(stats.GetMainThreadTime(), 1.0f);
    stats.BeginTiming();
    s_FakeNow = 2.5;
    stats.EndTimingRender();
    EXPECT_FLOAT_EQ(stats.GetRenderThreadTime(), 0.5f);
}

TEST(GfxDeviceStats, ResetFrameKeepsScreenTimesAndFlag)
{
    FakeClockScope clock(3.0);
    GfxDeviceStats stats;
    stats.SetScreenParams(10, 10, 4, 4, 4);
    stats.AddRenderTextureBytes(1000);
    stats.BeginTiming();
    stats.AddDraw(1, 3, 1, 1);
    stats.MainThreadCounters()[0] = 9;
    stats.PerFrameBlock()[15] = 4;
    stats.ResetFrame();
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kBatches), 0);
    EXPECT_EQ(stats.MainThreadCounters()[0], 0);
    EXPECT_EQ(stats.PerFrameBlock()[15], 0);
    EXPECT_EQ(stats.GetScreenBytes(), 1200);
    EXPECT_EQ(stats.GetRenderTextureBytes(), 1000);
    EXPECT_TRUE(stats.IsCollecting());
    EXPECT_DOUBLE_EQ(stats.GetTimingStart(), 3.0);
}

TEST(GfxDeviceStats, SaveThenRestoreKeepsCountersAndTimesButNotScreen)
{
    FakeClockScope clock(0.0);
    GfxDeviceStats current;
    GfxDeviceStats saved;
    current.BeginTiming();
    current.AddDraw(4, 12, 1, 2);
    current.AddUpload(1, 77);
    current.MainThreadCounters()[4] = 6;
    current.PerFrameBlock()[3] = 8;
    s_FakeNow = 0.5;
    current.EndTimingMain();
    current.BeginTiming();
    s_FakeNow = 0.75;
    current.EndTimingRender();

    // Save: both copies into the saved record; then the frame moves on and is restored.
    saved.CopyDrawStats(current);
    saved.CopyStateChanges(current);
    current.ResetFrame();
    current.ResetStateChanges();
    current.SetScreenParams(5, 5, 1, 1, 1);
    current.CopyDrawStats(saved);
    current.CopyStateChanges(saved);

    EXPECT_EQ(current.GetDrawCounter(GfxDeviceStats::kDrawCalls), 2);
    EXPECT_EQ(current.GetDrawCounter(GfxDeviceStats::kPrimitives), 4);
    EXPECT_EQ(current.GetUploadCounter(GfxDeviceStats::kUploadBytesA), 77);
    EXPECT_EQ(current.MainThreadCounters()[4], 6);
    EXPECT_EQ(current.PerFrameBlock()[3], 8);
    EXPECT_FLOAT_EQ(current.GetMainThreadTime(), 0.5f);
    EXPECT_FLOAT_EQ(current.GetRenderThreadTime(), 0.25f);
    // The screen is not part of either copy.
    EXPECT_EQ(current.GetScreenBytes(), 75);
    EXPECT_EQ(saved.GetScreenBytes(), 49152);
}

TEST(GfxDeviceTypes, PrimitiveCountsPerTopology)
{
    struct Case
    {
        int32_t topology;
        int32_t count;
        int32_t expected;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 7, 2},
        {kPrimitiveTriangleStrip, 5, 3},
        {kPrimitiveTriangleStrip, 2, 0},
        {kPrimitiveQuads, 9, 2},
        {kPrimitiveLines, 5, 2},
        {kPrimitiveLineStrip, 4, 3},
        {kPrimitiveLineStrip, 0, 0},
        {kPrimitivePoints, 6, 6},
        {6, 10, 0},
        {-1, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.topology, c.count), c.expected) << c.topology << " " << c.count;
}
