#pragma once

// Per-frame statistics a device counts into: draws, uploads, render-target changes, screen size and
// the time spent on each thread. Every device holds the current frame's record and a saved copy.

#include <cstdint>

// The clock the statistics time frames with, in seconds since start-up. The player installs its own
// start-up clock; until then a monotonic clock of this library answers. Null restores that default.
using GfxStatsClock = double (*)();
GfxStatsClock SetGfxStatsClock(GfxStatsClock clock);
double GetGfxStatsTime();

class GfxDeviceStats
{
public:
    // Indices into the draw counters whose roles this library fixes.
    enum DrawCounter
    {
        kBatches = 0,
        kDrawCalls = 1,
        kPrimitives = 2,
        kPrimitivesSecond = 3,
        kVertices = 4,
        kDynamicBatches = 5,
        kDynamicBatchedA = 6,
        kDynamicBatchedB = 7,
        kDynamicBatchedC = 8,
        kSetPassCalls = 17,
        kDynamicBatchTimeLow = 20,
        kDynamicBatchTimeHigh = 21,
        kDrawCounterCount = 24
    };
    enum UploadCounter
    {
        kUploadBytesA = 0,
        kUploadBytesB = 1,
        kUploadCountA = 2,
        kUploadCountB = 3,
        kRenderTargetChanges = 4,
        kUploadCounterCount = 5
    };
    static constexpr int kMainThreadCounterCount = 5;
    static constexpr int kPerFrameCount = 16;

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // A negative per-pixel count keeps the stored one; screen bytes are recomputed either way.
    virtual void SetScreenParams(int32_t width, int32_t height, int32_t secondBytes, int32_t firstBytes,
                                 int32_t thirdBytes);
    // Called by the device worker just before it copies the record out.
    virtual void BeforeCopyOut() {}

    void ResetFrame();
    void ResetStateChanges();
    void BeginTiming();
    void EndTimingMain();
    void EndTimingRender();
    void CopyDrawStats(const GfxDeviceStats& from);
    void CopyStateChanges(const GfxDeviceStats& from);

    bool IsCollecting() const { return m_Collecting; }
    // Time the main thread spent blocked (on a full command stream) is not its own work.
    void SubtractMainThreadTime(double seconds) { m_MainThreadTime = float(double(m_MainThreadTime) - seconds); }

    // Counting entry points: each adds only while collection is on.
    void AddUpload(uint32_t usageFlags, int32_t bytes);
    void AddRenderTargetChange();
    void AddDraw(int32_t primitives, int32_t vertices, int32_t instances, int32_t drawRanges);
    void AddSetPassCall();
    void AddDynamicBatch(int32_t a, int32_t b, int32_t c, int64_t nanoseconds);
    void AddRenderTextureBytes(int64_t delta) { m_RenderTextureBytes += delta; }

    int32_t GetUploadCounter(int index) const { return m_Upload[index]; }
    int32_t GetDrawCounter(int index) const { return m_Draw[index]; }
    int64_t GetDynamicBatchNanoseconds() const;
    int32_t* MainThreadCounters() { return m_MainThread; }
    const int32_t* MainThreadCounters() const { return m_MainThread; }
    int32_t* PerFrameBlock() { return m_PerFrame; }
    const int32_t* PerFrameBlock() const { return m_PerFrame; }

    int32_t GetScreenWidth() const { return m_ScreenWidth; }
    int32_t GetScreenHeight() const { return m_ScreenHeight; }
    int32_t GetScreenBytes() const { return m_ScreenBytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    double GetTimingStart() const { return m_TimingStart; }
    float GetMainThreadTime() const { return m_MainThreadTime; }
    float GetRenderThreadTime() const { return m_RenderThreadTime; }

private:
    int32_t m_Upload[kUploadCounterCount];
    int32_t m_Draw[kDrawCounterCount];
    int32_t m_MainThread[kMainThreadCounterCount];
    int32_t m_ScreenWidth;
    int32_t m_ScreenHeight;
    int32_t m_PixelBytes[3];
    int32_t m_ScreenBytes;
    int64_t m_RenderTextureBytes;
    int32_t m_PerFrame[kPerFrameCount];
    double m_TimingStart;
    float m_MainThreadTime;
    float m_RenderThreadTime;
    bool m_Collecting;
};
