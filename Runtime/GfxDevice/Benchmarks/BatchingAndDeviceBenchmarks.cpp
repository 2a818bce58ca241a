// The rebasing index copy beside a plain per-index loop; texture id creation beside a bare atomic
// counter; a device call through the calling thread's device beside the same virtual call made directly.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/BatchingRoutines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kIndexCount = 10000;

struct IndexData
{
    std::vector<uint16_t> source;
    std::vector<uint16_t> destination;
    IndexData() : source(kIndexCount), destination(kIndexCount + 4)
    {
        for (int32_t i = 0; i < kIndexCount; ++i)
            source[size_t(i)] = uint16_t(1000 + (i * 7) % 5000);
    }
};

IndexData& Indices()
{
    static IndexData data;
    return data;
}

void BM_CopyIndicesRebased(benchmark::State& state)
{
    IndexData& data = Indices();
    for (auto _ : state)
    {
        int32_t written =
            CopyIndicesRebased(data.destination.data(), data.source.data(), 0, kIndexCount, 1000, 20000, false);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndexCount);
}
BENCHMARK(BM_CopyIndicesRebased);

void BM_PlainRebaseLoop(benchmark::State& state)
{
    IndexData& data = Indices();
    for (auto _ : state)
    {
        const uint16_t* source = data.source.data();
        uint16_t* destination = data.destination.data();
        for (int32_t i = 0; i < kIndexCount; ++i)
            destination[i] = uint16_t(source[i] - 1000 + 20000);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndexCount);
}
BENCHMARK(BM_PlainRebaseLoop);

bool QuietConsole(LogKind, const char*, va_list)
{
    return false;
}

GfxDevice* NullDevice()
{
    static GfxDevice* device = []
    {
        SetUpPlayerMemoryForBenchmarks();
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&QuietConsole);
        GfxDevice* created = CreateNullGfxDevice();
        SetConsoleHook(previous);
        return created;
    }();
    return device;
}

void BM_CreateTextureID(benchmark::State& state)
{
    GfxDevice* device = NullDevice();
    for (auto _ : state)
        benchmark::DoNotOptimize(device->CreateTextureID());
}
BENCHMARK(BM_CreateTextureID)->Threads(4)->UseRealTime();

std::atomic<int32_t> s_ReferenceCounter{0};

void BM_AtomicFetchAddReference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(s_ReferenceCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}
BENCHMARK(BM_AtomicFetchAddReference)->Threads(4)->UseRealTime();

void BM_CallThroughCurrentDevice(benchmark::State& state)
{
    BindGfxDeviceToCurrentThread(NullDevice());
    for (auto _ : state)
        benchmark::DoNotOptimize(CurrentGfxDevice()->GetDeviceLevel());
    BindGfxDeviceToCurrentThread(nullptr);
}
BENCHMARK(BM_CallThroughCurrentDevice);

void BM_DirectVirtualCall(benchmark::State& state)
{
    GfxDevice* device = NullDevice();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device);
        benchmark::DoNotOptimize(device->GetDeviceLevel());
    }
}
BENCHMARK(BM_DirectVirtualCall);
} // namespace

VELTO_BENCHMARK_PAIR("BM_CopyIndicesRebased", "BM_PlainRebaseLoop");
VELTO_BENCHMARK_PAIR("BM_CreateTextureID", "BM_AtomicFetchAddReference");
VELTO_BENCHMARK_PAIR("BM_CallThroughCurrentDevice", "BM_DirectVirtualCall");
