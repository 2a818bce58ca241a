// Format table lookups beside indexing a plain std::array of the same values; graphics format names
// beside snprintf of the same texts into a std::string; image sizes beside the inline DXT1 expression.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kFormats = 64;

template <typename T>
std::array<T, kFormats> Snapshot(T (*query)(int32_t))
{
    std::array<T, kFormats> values{};
    for (int32_t f = 0; f < kFormats; ++f)
        values[f] = query(f);
    return values;
}

void BM_TextureFormatBytesPerPixel(benchmark::State& state)
{
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(TextureFormatBytesPerPixel(index));
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

void BM_ReferenceBytesPerPixelArray(benchmark::State& state)
{
    const std::array<int32_t, kFormats> values = Snapshot(&TextureFormatBytesPerPixel);
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(values[index]);
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

int32_t SRGBGraphicsFormat(int32_t format)
{
    return GetGraphicsFormat(format, 1);
}

void BM_GetGraphicsFormat(benchmark::State& state)
{
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(GetGraphicsFormat(index, 1));
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

void BM_ReferenceGraphicsFormatArray(benchmark::State& state)
{
    const std::array<int32_t, kFormats> values = Snapshot(&SRGBGraphicsFormat);
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(values[index]);
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

void BM_GetBlitterPixelFormat(benchmark::State& state)
{
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(GetBlitterPixelFormat(index).pixelSize);
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

void BM_ReferenceLayoutArray(benchmark::State& state)
{
    std::array<TextureFormatLayout, kFormats> values{};
    for (int32_t f = 0; f < kFormats; ++f)
        values[f] = GetBlitterPixelFormat(f);
    for (auto _ : state)
        for (int32_t f = 0; f < kFormats; ++f)
        {
            int32_t index = f;
            benchmark::DoNotOptimize(index);
            benchmark::DoNotOptimize(values[index].pixelSize);
        }
    state.SetItemsProcessed(state.iterations() * kFormats);
}

void BM_GetGraphicsFormatName(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    for (auto _ : state)
        for (int32_t f = 0; f < kGraphicsFormatCount; ++f)
        {
            EngineString name = GetGraphicsFormatName(f);
            benchmark::DoNotOptimize(name.c_str());
        }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}

using MallocString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;

void BM_ReferenceSnprintfNames(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    std::vector<MallocString, MallocAllocator<MallocString>> texts;
    for (int32_t f = 0; f < kGraphicsFormatCount; ++f)
        texts.emplace_back(GetGraphicsFormatName(f).c_str());
    for (auto _ : state)
        for (int32_t f = 0; f < kGraphicsFormatCount; ++f)
        {
            char buffer[64];
            const int length = std::snprintf(buffer, sizeof(buffer), "%s", texts[f].c_str());
            MallocString name(buffer, static_cast<size_t>(length));
            benchmark::DoNotOptimize(name.c_str());
        }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}

// The format known where the size is asked, as in the reference expression.
void BM_ComputeTextureSizeDXT1(benchmark::State& state)
{
    int32_t w = 253, h = 129;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(ComputeTextureSize(w, h, 90));
    }
}

// The format read at run time: the descriptor and size rule are looked up on every call.
void BM_ComputeTextureSizeRuntimeFormat(benchmark::State& state)
{
    int32_t w = 253, h = 129, format = 90;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(format);
        benchmark::DoNotOptimize(ComputeTextureSize(w, h, format));
    }
}

void BM_ReferenceInlineDXT1Size(benchmark::State& state)
{
    int32_t w = 253, h = 129;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(((w + 3) / 4) * ((h + 3) / 4) * 8);
    }
}
} // namespace

BENCHMARK(BM_TextureFormatBytesPerPixel);
BENCHMARK(BM_ReferenceBytesPerPixelArray);
BENCHMARK(BM_GetGraphicsFormat);
BENCHMARK(BM_ReferenceGraphicsFormatArray);
BENCHMARK(BM_GetBlitterPixelFormat);
BENCHMARK(BM_ReferenceLayoutArray);
BENCHMARK(BM_GetGraphicsFormatName);
BENCHMARK(BM_ReferenceSnprintfNames);
BENCHMARK(BM_ComputeTextureSizeDXT1);
BENCHMARK(BM_ComputeTextureSizeRuntimeFormat);
BENCHMARK(BM_ReferenceInlineDXT1Size);

VELTO_BENCHMARK_PAIR("BM_TextureFormatBytesPerPixel", "BM_ReferenceBytesPerPixelArray");
VELTO_BENCHMARK_PAIR("BM_GetGraphicsFormat", "BM_ReferenceGraphicsFormatArray");
VELTO_BENCHMARK_PAIR("BM_GetBlitterPixelFormat", "BM_ReferenceLayoutArray");
VELTO_BENCHMARK_PAIR("BM_GetGraphicsFormatName", "BM_ReferenceSnprintfNames");
VELTO_BENCHMARK_PAIR("BM_ComputeTextureSizeDXT1", "BM_ReferenceInlineDXT1Size");
VELTO_BENCHMARK_PAIR("BM_ComputeTextureSizeRuntimeFormat", "BM_ReferenceInlineDXT1Size");
