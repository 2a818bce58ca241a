// Half conversion over 16 M values beside the F16C instructions (skipped where the CPU lacks them). The
// inputs are never written: the halves keep their spread of every bit pattern (NaNs, infinities and
// subnormals among them), and each direction writes into outputs of its own.

#include "Runtime/Math/HalfFloat.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cmath>

namespace
{
constexpr size_t kCount = 16 << 20;

struct HalfData
{
    CLibraryVector<float> floats;
    CLibraryVector<uint16_t> halves;
    CLibraryVector<float> floatResults;
    CLibraryVector<uint16_t> halfResults;

    HalfData() : floats(kCount), halves(kCount), floatResults(kCount), halfResults(kCount)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            floats[i] = std::sin(float(i) * 0.01f) * float(1 << (i % 20));
            halves[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
        }
    }
};

HalfData& Data()
{
    static HalfData data;
    return data;
}

bool HaveF16C()
{
    return __builtin_cpu_supports("f16c");
}

void BM_FloatToHalf(benchmark::State& state)
{
    HalfData& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.halfResults[i] = FloatToHalf(d.floats[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FloatToHalf)->Unit(benchmark::kMillisecond);

__attribute__((target("f16c"))) void FloatToHalfF16C(const float* in, uint16_t* out, size_t count)
{
    for (size_t i = 0; i < count; i += 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvtps_ph(_mm_loadu_ps(in + i), 0));
}

void BM_F16CFloatToHalf(benchmark::State& state)
{
    if (!HaveF16C())
    {
        state.SkipWithError("the CPU has no F16C");
        return;
    }
    HalfData& d = Data();
    for (auto _ : state)
    {
        FloatToHalfF16C(d.floats.data(), d.halfResults.data(), kCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_F16CFloatToHalf)->Unit(benchmark::kMillisecond);

void BM_HalfToFloat(benchmark::State& state)
{
    HalfData& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.floatResults[i] = HalfToFloat(d.halves[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_HalfToFloat)->Unit(benchmark::kMillisecond);

__attribute__((target("f16c"))) void HalfToFloatF16C(const uint16_t* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; i += 4)
        _mm_storeu_ps(out + i, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i))));
}

void BM_F16CHalfToFloat(benchmark::State& state)
{
    if (!HaveF16C())
    {
        state.SkipWithError("the CPU has no F16C");
        return;
    }
    HalfData& d = Data();
    for (auto _ : state)
    {
        HalfToFloatF16C(d.halves.data(), d.floatResults.data(), kCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_F16CHalfToFloat)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_FloatToHalf", "BM_F16CFloatToHalf");
VELTO_BENCHMARK_PAIR("BM_HalfToFloat", "BM_F16CHalfToFloat");
