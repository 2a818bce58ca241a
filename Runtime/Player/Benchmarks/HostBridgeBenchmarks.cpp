// One 1280 x 720 host-bridge exchange (the lock, the header copy, the read-back into the shared frame and
// the alpha pass) beside one memcpy of the 3 686 400 frame bytes (target: at most 1.5x; the exchange runs
// entirely under the block's mutex, so its time is the time the lock is held per frame), and the alpha
// pass alone beside a memset of the same bytes (target: at most 2x). The device's read-back is a memcpy
// from a rendered picture. Buffers come from the system's mapping calls, not the engine's allocator.
// Ratios are read between the rows of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Platform/Linux/Window/ScreenManager.h"
#include "Runtime/Player/HostBridge/NScreenBridge.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr uint32_t kBytes = kWidth * kHeight * 4;

uint8_t* MapBuffer()
{
    void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::memset(memory, 0x5A, kBytes);
    return static_cast<uint8_t*>(memory);
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kWidth; }
    int32_t GetHeight() const override { return kHeight; }
};

// Reads back a rendered picture the way a device copies its back buffer.
class CopyingDevice : public NullGfxDevice
{
public:
    bool CaptureScreenshot(int32_t, int32_t, int32_t width, int32_t height, uint8_t* destination) override
    {
        std::memcpy(destination, picture, size_t(width) * size_t(height) * 4);
        return true;
    }
    uint8_t* picture = MapBuffer();
};

void BM_HostBridgeExchange1280x720(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const std::string name = std::string(kNScreenNamePrefix) + std::to_string(getpid());
    NScreenSharedMem host(kNScreenFrameCapacity, true, EngineString(name.c_str()));
    if (!host.Open())
    {
        state.SkipWithError("no shared memory");
        return;
    }
    host.GetHeader()->fields.width = kWidth;
    host.GetHeader()->fields.height = kHeight;
    host.GetHeader()->fields.mouseButtonState = kNScreenButtonNothing;
    NScreenBridge bridge(kLabelDefault, kCreateDefault);
    bridge.Connect(getpid());
    FixedScreen screen;
    CopyingDevice device;
    for (auto _ : state)
        bridge.UpdateWith(&device, &screen);
    benchmark::DoNotOptimize(host.GetFrame()[kBytes - 1]);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    bridge.Disconnect();
}
BENCHMARK(BM_HostBridgeExchange1280x720)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMemcpyFrame(benchmark::State& state)
{
    uint8_t* source = MapBuffer();
    uint8_t* destination = MapBuffer();
    for (auto _ : state)
    {
        std::memcpy(destination, source, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    munmap(source, kBytes);
    munmap(destination, kBytes);
}
BENCHMARK(BM_ReferenceMemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_AlphaPass1280x720(benchmark::State& state)
{
    uint8_t* frame = MapBuffer();
    for (auto _ : state)
    {
        ForceOpaqueAlpha(frame, kWidth * kHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    munmap(frame, kBytes);
}
BENCHMARK(BM_AlphaPass1280x720)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMemsetFrame(benchmark::State& state)
{
    uint8_t* frame = MapBuffer();
    for (auto _ : state)
    {
        std::memset(frame, 0xFF, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    munmap(frame, kBytes);
}
BENCHMARK(BM_ReferenceMemsetFrame)->Unit(benchmark::kMicrosecond);
} // namespace
