// Applying a sampler record to the null device beside calling SetTextureParams with a prebuilt record.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Texture/GLTextureSettings.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_GLTextureSettingsApply(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    NullGfxDevice device;
    GLTextureSettings settings;
    settings.m_FilterMode = kTexFilterTrilinear;
    settings.m_Aniso = 4;
    settings.m_WrapU = kTexWrapClamp;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(settings);
        settings.Apply(device, 1, kTexDim2D, true, 0, 2, false);
    }
}

void BM_ReferencePrebuiltSetTextureParams(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    NullGfxDevice device;
    // Through the interface, as Apply reaches the device.
    GfxDevice* base = &device;
    benchmark::DoNotOptimize(base);
    GfxSamplerDesc sampler{kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 0, 0, 4, 0.0f, true, 0, 2};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sampler);
        base->SetTextureParams(1, sampler);
    }
}
} // namespace

BENCHMARK(BM_GLTextureSettingsApply);
BENCHMARK(BM_ReferencePrebuiltSetTextureParams);

VELTO_BENCHMARK_PAIR("BM_GLTextureSettingsApply", "BM_ReferencePrebuiltSetTextureParams");
