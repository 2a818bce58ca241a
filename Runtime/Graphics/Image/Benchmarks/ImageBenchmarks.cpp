// Image work beside its well-known references in the same run:
// - CreateMipMapChain of a 2048 x 2048 RGBA32 image beside stb_image_resize's triangle filter run level by
//   level (target: at least 3x faster);
// - BlitSpans RGBA32 -> ARGB32 and a same-format copy of 4096 x 4096 pixels beside memcpy of the same bytes
//   (targets: at least 30 % and 90 % of its bandwidth);
// - the filtered resize of the blit entry beside a direct stbir_resize call with the same arguments
//   (target: at most 1.05x its time); a resize that converts around the library is reported apart.
// The references run on the C library's heap, never through our allocator. The unmodified stb header is
// compiled here with the build's own flags (SSE2), so the comparison is between equal code generation.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Benchmarks/ImageBenchmarkSupport.h"
#include "Runtime/Graphics/Image/Blitter.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <vector>

namespace
{
using Bytes = BenchmarkBytes;

Bytes Pattern(size_t count)
{
    return BenchmarkPattern(count);
}

constexpr int32_t kMipSize = 2048;

void BM_CreateMipMapChain(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Bytes chain = Pattern(size_t(CalculateMipChainSize(kMipSize, kMipSize, kTexFormatRGBA32)));
    for (auto _ : state)
    {
        CreateMipMapChain(chain.data(), kMipSize, kMipSize, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(chain.size()));
}

void BM_ReferenceStbTriangleMipChain(benchmark::State& state)
{
    Bytes chain = Pattern(size_t(CalculateMipChainSize(kMipSize, kMipSize, kTexFormatRGBA32)));
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        for (int32_t w = kMipSize, h = kMipSize; w > 1 || h > 1;)
        {
            const int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            uint8_t* next = level + size_t(w) * size_t(h) * 4;
            stbir_resize(level, w, h, w * 4, next, nw, nh, nw * 4, STBIR_TYPE_UINT8, 4, 3,
                         STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                         STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
            level = next;
            w = nw;
            h = nh;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(chain.size()));
}

constexpr int32_t kBlitSize = 4096;

void BlitBenchmark(benchmark::State& state, int32_t destinationFormat)
{
    SetUpPlayerMemoryForBenchmarks();
    const size_t bytes = size_t(kBlitSize) * kBlitSize * 4;
    Bytes source = Pattern(bytes), destination(bytes);
    const ImageSpan from(kBlitSize, kBlitSize, kBlitSize * 4, kTexFormatRGBA32, source.data());
    const ImageSpan to(kBlitSize, kBlitSize, kBlitSize * 4, destinationFormat, destination.data());
    for (auto _ : state)
    {
        BlitSpans(from, to, kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

void BM_BlitSpansRGBA32ToARGB32(benchmark::State& state)
{
    BlitBenchmark(state, kTexFormatARGB32);
}

void BM_BlitSpansSameFormatCopy(benchmark::State& state)
{
    BlitBenchmark(state, kTexFormatRGBA32);
}

void BM_ReferenceMemcpy(benchmark::State& state)
{
    const size_t bytes = size_t(kBlitSize) * kBlitSize * 4;
    Bytes source = Pattern(bytes), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

constexpr int32_t kResizeFrom = 1024, kResizeTo = 600;

void BM_ResizeThroughBlitEntry(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Bytes source = Pattern(size_t(kResizeFrom) * kResizeFrom * 4), destination(size_t(kResizeTo) * kResizeTo * 4);
    const ImageSpan from(kResizeFrom, kResizeFrom, kResizeFrom * 4, kTexFormatRGBA32, source.data());
    const ImageSpan to(kResizeTo, kResizeTo, kResizeTo * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        BlitImage(to, from, kBlitResize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}

void BM_ReferenceStbirResize(benchmark::State& state)
{
    Bytes source = Pattern(size_t(kResizeFrom) * kResizeFrom * 4), destination(size_t(kResizeTo) * kResizeTo * 4);
    for (auto _ : state)
    {
        stbir_resize(source.data(), kResizeFrom, kResizeFrom, kResizeFrom * 4, destination.data(), kResizeTo, kResizeTo,
                     kResizeTo * 4, STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                     STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}

// RGB24 -> BGRA32 resizes in RGB24 and converts the result: the temporary image and its conversion.
void BM_ResizeWithConversionTemporaries(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Bytes source = Pattern(size_t(kResizeFrom) * kResizeFrom * 3), destination(size_t(kResizeTo) * kResizeTo * 4);
    const ImageSpan from(kResizeFrom, kResizeFrom, kResizeFrom * 3, kTexFormatRGB24, source.data());
    const ImageSpan to(kResizeTo, kResizeTo, kResizeTo * 4, kTexFormatBGRA32, destination.data());
    for (auto _ : state)
    {
        BlitImage(to, from, kBlitResize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
} // namespace

BENCHMARK(BM_CreateMipMapChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceStbTriangleMipChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSpansRGBA32ToARGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSpansSameFormatCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeThroughBlitEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceStbirResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeWithConversionTemporaries)->Unit(benchmark::kMillisecond);

VELTO_BENCHMARK_PAIR("BM_CreateMipMapChain", "BM_ReferenceStbTriangleMipChain");
VELTO_BENCHMARK_PAIR("BM_BlitSpansRGBA32ToARGB32", "BM_ReferenceMemcpy");
VELTO_BENCHMARK_PAIR("BM_BlitSpansSameFormatCopy", "BM_ReferenceMemcpy");
VELTO_BENCHMARK_PAIR("BM_ResizeThroughBlitEntry", "BM_ReferenceStbirResize");
VELTO_BENCHMARK_PAIR("BM_ResizeWithConversionTemporaries", "BM_ReferenceStbirResize");
