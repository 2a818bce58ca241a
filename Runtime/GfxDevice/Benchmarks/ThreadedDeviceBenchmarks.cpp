// The threaded client beside the same calls made directly on the null device: the main thread's cost
// per call, the worker's throughput for small commands, and bulk data streamed through the ring beside a
// plain memcpy of the same bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Logging/ConsoleStream.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace
{
bool Quiet(LogKind, const char*, va_list)
{
    return true;
}

GfxDevice* MakeDevice(bool threaded)
{
    SetUpPlayerMemoryForBenchmarks();
    SetConsoleHook(&Quiet);
    GfxDevice* device = threaded
                            ? static_cast<GfxDevice*>(CreateGfxDeviceClient(kGfxRendererNull, kGfxCreateWithWorker))
                            : CreateBackendGfxDevice(kGfxRendererNull);
    return device;
}

void DestroyDevice(GfxDevice* device)
{
    delete device;
    SetBackendGfxDevice(nullptr);
    SetGfxThreadingMode(kGfxThreadingDirect);
}

// SetWorldMatrix, SetStencilState and a DrawBuffers of two streams and one range.
void WritePath(benchmark::State& state, bool threaded)
{
    GfxDevice* device = MakeDevice(threaded);
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    GfxStencilStateDesc stencilDesc{};
    DeviceStencilState* stencil = device->CreateStencilState(stencilDesc);
    GfxBufferDesc desc{256, {}};
    GfxBuffer* index = device->CreateBuffer(desc, nullptr);
    GfxBuffer* vertices = device->CreateBuffer(desc, nullptr);
    GfxVertexStream streams[2] = {{vertices, 12}, {vertices, 16}};
    GfxDrawRange range{};
    range.indexCount = 36;
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    int i = 0;
    for (auto _ : state)
    {
        matrix.Get(0, 3) = float(++i);
        device->SetWorldMatrix(matrix);
        device->SetStencilState(stencil, i & 7);
        device->DrawBuffers(index, streams, 2, &range, 1, declaration, 0);
    }
    device->FinishRendering();
    state.SetItemsProcessed(state.iterations() * 3);
    device->DeleteBuffer(index);
    device->DeleteBuffer(vertices);
    DestroyDevice(device);
}

void BM_ClientWritePathThreaded(benchmark::State& state)
{
    WritePath(state, true);
}
BENCHMARK(BM_ClientWritePathThreaded);

void BM_DirectNullDeviceReference(benchmark::State& state)
{
    WritePath(state, false);
}
BENCHMARK(BM_DirectNullDeviceReference);

// A million small commands, counted until the worker has run the last one.
void SmallCommands(benchmark::State& state, bool threaded)
{
    GfxDevice* device = MakeDevice(threaded);
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        for (int64_t i = 0; i < count; ++i)
            device->SetViewport({int32_t(i), 0, 16, 16});
        device->FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * count);
    DestroyDevice(device);
}

void BM_WorkerSmallCommands(benchmark::State& state)
{
    SmallCommands(state, true);
}
BENCHMARK(BM_WorkerSmallCommands)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectSmallCommandsReference(benchmark::State& state)
{
    SmallCommands(state, false);
}
BENCHMARK(BM_DirectSmallCommandsReference)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texture bytes through the 8 MiB ring in 4 KiB chunks, until the worker has uploaded them.
void BM_StreamTextureThroughRing(benchmark::State& state)
{
    GfxDevice* device = MakeDevice(true);
    std::vector<uint8_t> image(size_t(state.range(0)), 0x5A);
    // Steady state, as for the reference's buffers, which exist and are touched before its loop: the
    // worker's staging memory grows and is first touched by this upload.
    device->UploadTexture2D(20, 2, image.data(), image.size(), 1, 1, 4, 1, 0, 0);
    device->FinishRendering();
    for (auto _ : state)
    {
        device->UploadTexture2D(20, 2, image.data(), image.size(), 1, 1, 4, 1, 0, 0);
        device->FinishRendering();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    DestroyDevice(device);
}
BENCHMARK(BM_StreamTextureThroughRing)->RangeMultiplier(16)->Range(64 << 10, 64 << 20)->UseRealTime();

void BM_MemcpyReference(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(state.range(0)), 0x5A);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemcpyReference)->RangeMultiplier(16)->Range(64 << 10, 64 << 20)->UseRealTime();
} // namespace
