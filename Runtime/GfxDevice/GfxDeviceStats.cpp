#include "GfxDeviceStats.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace
{
double MonotonicSecondsSinceFirstRead()
{
    static const auto s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}

std::atomic<GfxStatsClock> s_Clock{nullptr};
} // namespace

GfxStatsClock SetGfxStatsClock(GfxStatsClock clock)
{
    return s_Clock.exchange(clock);
}

double GetGfxStatsTime()
{
    GfxStatsClock clock = s_Clock.load(std::memory_order_acquire);
    return clock ? clock() : MonotonicSecondsSinceFirstRead();
}

GfxDeviceStats::GfxDeviceStats()
    : m_Upload{}, m_Draw{}, m_MainThread{}, m_ScreenWidth(64), m_ScreenHeight(64), m_PixelBytes{4, 4, 4},
      m_ScreenBytes(64 * 64 * 12), m_RenderTextureBytes(0), m_PerFrame{}, m_TimingStart(0.0), m_MainThreadTime(0.0f),
      m_RenderThreadTime(0.0f), m_Collecting(false)
{
}

void GfxDeviceStats::SetScreenParams(int32_t width, int32_t height, int32_t secondBytes, int32_t firstBytes,
                                     int32_t thirdBytes)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (firstBytes >= 0)
        m_PixelBytes[0] = firstBytes;
    if (secondBytes >= 0)
        m_PixelBytes[1] = secondBytes;
    if (thirdBytes >= 0)
        m_PixelBytes[2] = thirdBytes;
    // Computed wide so a huge screen saturates in place of wrapping negative.
    int64_t bytes = int64_t(width) * int64_t(height) * int64_t(m_PixelBytes[0] + m_PixelBytes[1] + m_PixelBytes[2]);
    m_ScreenBytes = bytes > INT32_MAX ? INT32_MAX : (bytes < 0 ? 0 : int32_t(bytes));
}

void GfxDeviceStats::ResetFrame()
{
    std::memset(m_Upload, 0, sizeof(m_Upload));
    std::memset(m_Draw, 0, sizeof(m_Draw));
    std::memset(m_MainThread, 0, sizeof(m_MainThread));
    std::memset(m_PerFrame, 0, sizeof(m_PerFrame));
}

void GfxDeviceStats::ResetStateChanges()
{
    std::memset(m_MainThread, 0, sizeof(m_MainThread));
    m_MainThreadTime = 0.0f;
}

void GfxDeviceStats::BeginTiming()
{
    m_Collecting = true;
    m_TimingStart = GetGfxStatsTime();
}

void GfxDeviceStats::EndTimingMain()
{
    m_Collecting = false;
    m_MainThreadTime = float(GetGfxStatsTime() - m_TimingStart + double(m_MainThreadTime));
}

void GfxDeviceStats::EndTimingRender()
{
    m_Collecting = false;
    m_RenderThreadTime = float(GetGfxStatsTime() - m_TimingStart + double(m_RenderThreadTime));
}

void GfxDeviceStats::CopyDrawStats(const GfxDeviceStats& from)
{
    std::memcpy(m_Upload, from.m_Upload, sizeof(m_Upload));
    std::memcpy(m_Draw, from.m_Draw, sizeof(m_Draw));
    std::memcpy(m_PerFrame, from.m_PerFrame, sizeof(m_PerFrame));
    m_RenderThreadTime = from.m_RenderThreadTime;
}

void GfxDeviceStats::CopyStateChanges(const GfxDeviceStats& from)
{
    std::memcpy(m_MainThread, from.m_MainThread, sizeof(m_MainThread));
    m_MainThreadTime = from.m_MainThreadTime;
}

void GfxDeviceStats::AddUpload(uint32_t usageFlags, int32_t bytes)
{
    if (!m_Collecting)
        return;
    if (usageFlags & 1u)
    {
        m_Upload[kUploadBytesA] += bytes;
        m_Upload[kUploadCountA] += 1;
    }
    else if (usageFlags & 2u)
    {
        m_Upload[kUploadBytesB] += bytes;
        m_Upload[kUploadCountB] += 1;
    }
}

void GfxDeviceStats::AddRenderTargetChange()
{
    if (m_Collecting)
        m_Upload[kRenderTargetChanges] += 1;
}

void GfxDeviceStats::AddDraw(int32_t primitives, int32_t vertices, int32_t instances, int32_t drawRanges)
{
    if (!m_Collecting)
        return;
    m_Draw[kBatches] += 1;
    m_Draw[kDrawCalls] += drawRanges;
    m_Draw[kPrimitives] += primitives * instances;
    m_Draw[kPrimitivesSecond] += primitives * instances;
    m_Draw[kVertices] += vertices * instances;
}

void GfxDeviceStats::AddSetPassCall()
{
    if (m_Collecting)
        m_Draw[kSetPassCalls] += 1;
}

void GfxDeviceStats::AddDynamicBatch(int32_t a, int32_t b, int32_t c, int64_t nanoseconds)
{
    if (!m_Collecting)
        return;
    m_Draw[kDynamicBatches] += 1;
    m_Draw[kDynamicBatchedA] += a;
    m_Draw[kDynamicBatchedB] += b;
    m_Draw[kDynamicBatchedC] += c;
    int64_t total = GetDynamicBatchNanoseconds() + nanoseconds;
    uint64_t bits = uint64_t(total);
    m_Draw[kDynamicBatchTimeLow] = int32_t(uint32_t(bits));
    m_Draw[kDynamicBatchTimeHigh] = int32_t(uint32_t(bits >> 32));
}

int64_t GfxDeviceStats::GetDynamicBatchNanoseconds() const
{
    uint64_t bits =
        uint64_t(uint32_t(m_Draw[kDynamicBatchTimeLow])) | (uint64_t(uint32_t(m_Draw[kDynamicBatchTimeHigh])) << 32);
    return int64_t(bits);
}
