// Block decoding, DXT encoding, compressed pixel reads and colour conversion beside references run in
// the same process:
// - DecompressTextureBlocks of 4096 x 4096 DXT1 and DXT5 beside libsquish's DecompressImage (target: at
//   least as fast); BC7 reported in Mpixel/s;
// - CompressImageToDXT of 1024 x 1024 beside a bare stb_compress_dxt_block loop over blocks prepared in
//   advance (target: at most 1.05x its time);
// - GetImagePixels32 of a 16 x 16 rectangle of a 1024 x 1024 DXT5 level beside decoding the whole level
//   (target: at most 1/100 of its time);
// - ConvertImageGammaToLinear of 1024 x 1024 ARGBFloat with 4 job workers beside none (target: 2x faster).
// libsquish decodes its image in an OpenMP loop; it is held to one thread here, as ours runs on one.
// Reference buffers live on the C library's heap, never in our allocator.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Benchmarks/ImageBenchmarkSupport.h"
#include "Runtime/Graphics/Image/BlockDecoding.h"
#include "Runtime/Graphics/Image/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/DXTCompression.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>
#include <stb_dxt.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = BenchmarkBytes;

Bytes Pattern(size_t count, uint32_t seed)
{
    return BenchmarkPattern(count, seed);
}

constexpr int32_t kDecodeSize = 4096;

// Our decode of one level of random blocks.
void DecodeOurs(benchmark::State& state, int32_t format, int32_t size = kDecodeSize, uint32_t seed = 7)
{
    SetUpPlayerMemoryForBenchmarks();
    const Bytes blocks = Pattern(size_t(CalculateImageSize(size, size, format)), seed);
    Bytes pixels(size_t(size) * size * 4);
    for (auto _ : state)
    {
        DecompressTextureBlocks(format, kTexFormatRGBA32, size, size, blocks.data(), uint32_t(blocks.size()), size,
                                pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

void DecodeSquish(benchmark::State& state, int32_t format, int flags)
{
    omp_set_num_threads(1); // one thread, as our decoder runs
    const Bytes blocks = Pattern(size_t(CalculateImageSize(kDecodeSize, kDecodeSize, format)), 7);
    Bytes pixels(size_t(kDecodeSize) * kDecodeSize * 4);
    for (auto _ : state)
    {
        squish::DecompressImage(pixels.data(), kDecodeSize, kDecodeSize, blocks.data(), flags);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kDecodeSize) * kDecodeSize);
}

void BM_DecompressDXT1(benchmark::State& state)
{
    DecodeOurs(state, kTexFormatDXT1);
}
void BM_ReferenceSquishDXT1(benchmark::State& state)
{
    DecodeSquish(state, kTexFormatDXT1, squish::kDxt1);
}
void BM_DecompressDXT5(benchmark::State& state)
{
    DecodeOurs(state, kTexFormatDXT5);
}
void BM_ReferenceSquishDXT5(benchmark::State& state)
{
    DecodeSquish(state, kTexFormatDXT5, squish::kDxt5);
}
void BM_DecompressBC7(benchmark::State& state)
{
    DecodeOurs(state, kTexFormatBC7);
}

constexpr int32_t kEncodeSize = 1024;

void BM_CompressImageToDXT5(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const Bytes pixels = Pattern(size_t(kEncodeSize) * kEncodeSize * 4, 9);
    Bytes blocks(size_t(CalculateImageSize(kEncodeSize, kEncodeSize, kTexFormatDXT5)));
    for (auto _ : state)
    {
        CompressImageToDXT(kEncodeSize, kEncodeSize, pixels.data(), blocks.data(), true, false);
        benchmark::ClobberMemory();
    }
}

void BM_ReferenceStbDxtBlocks(benchmark::State& state)
{
    const Bytes pixels = Pattern(size_t(kEncodeSize) * kEncodeSize * 4, 9);
    // The same blocks, cut out once before timing.
    Bytes prepared(pixels.size());
    uint8_t* out = prepared.data();
    for (int32_t by = 0; by < kEncodeSize; by += 4)
        for (int32_t bx = 0; bx < kEncodeSize; bx += 4)
            for (int32_t y = 0; y < 4; ++y, out += 16)
                std::memcpy(out, &pixels[(size_t(by + y) * kEncodeSize + bx) * 4], 16);
    Bytes blocks(size_t(CalculateImageSize(kEncodeSize, kEncodeSize, kTexFormatDXT5)));
    for (auto _ : state)
    {
        for (size_t b = 0; b < blocks.size() / 16; ++b)
            stb_compress_dxt_block(&blocks[b * 16], &prepared[b * 64], 1, STB_DXT_NORMAL);
        benchmark::ClobberMemory();
    }
}

constexpr int32_t kReadSize = 1024;

void BM_GetImagePixels32Rectangle(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    const Bytes blocks = Pattern(size_t(CalculateImageSize(kReadSize, kReadSize, kTexFormatDXT5)), 5);
    std::vector<ColorRGBA8> colors(16 * 16);
    for (auto _ : state)
    {
        GetImagePixels32(blocks.data(), kReadSize, kReadSize, kTexFormatDXT5, 502, 502, 16, 16, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
}

void BM_ReferenceWholeLevelDecode(benchmark::State& state)
{
    DecodeOurs(state, kTexFormatDXT5, kReadSize, 5);
}

void GammaToLinear(benchmark::State& state, int32_t workers)
{
    SetUpPlayerMemoryForBenchmarks();
    if (workers > 0)
        CreateJobSystem("Image Benchmark Jobs", "Worker Thread", workers);
    Image image(1024, 1024, kTexFormatARGBFloat);
    float* floats = reinterpret_cast<float*>(image.GetData());
    for (size_t i = 0; i < size_t(1024) * 1024 * 4; ++i)
        floats[i] = float(i % 251) / 251.0f;
    for (auto _ : state)
    {
        ConvertImageGammaToLinear(image);
        benchmark::ClobberMemory();
    }
    if (workers > 0)
        DestroyJobSystem();
}

void BM_ConvertImageGammaToLinearFourWorkers(benchmark::State& state)
{
    GammaToLinear(state, 4);
}
void BM_ConvertImageGammaToLinearNoWorkers(benchmark::State& state)
{
    GammaToLinear(state, 0);
}
} // namespace

BENCHMARK(BM_DecompressDXT1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSquishDXT1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressDXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSquishDXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBC7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressImageToDXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceStbDxtBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetImagePixels32Rectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceWholeLevelDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertImageGammaToLinearFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertImageGammaToLinearNoWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

VELTO_BENCHMARK_PAIR("BM_DecompressDXT1", "BM_ReferenceSquishDXT1");
VELTO_BENCHMARK_PAIR("BM_DecompressDXT5", "BM_ReferenceSquishDXT5");
VELTO_BENCHMARK_PAIR("BM_CompressImageToDXT5", "BM_ReferenceStbDxtBlocks");
VELTO_BENCHMARK_PAIR("BM_GetImagePixels32Rectangle", "BM_ReferenceWholeLevelDecode");
VELTO_BENCHMARK_PAIR("BM_ConvertImageGammaToLinearFourWorkers", "BM_ConvertImageGammaToLinearNoWorkers");
