// Playback-style sampling of a 100-key curve (time advancing 1/60 per sample, wrapping at the end)
// through the segment cache, beside a textbook evaluation that bisects the key times with
// std::upper_bound and evaluates the Hermite segment on every sample. Each run also counts the
// allocations made while sampling: requests under the curve's own label and the change in live blocks
// over every allocator; both must stay 0.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Math/Curves/AnimationCurve.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kKeyCount = 100;
constexpr float kStep = 1.0f / 60.0f;

template <typename T>
T MakeValue(float f);
template <>
float MakeValue<float>(float f)
{
    return std::sin(f * 1.7f) * 3.0f;
}
template <>
Vector3f MakeValue<Vector3f>(float f)
{
    return Vector3f(std::sin(f), std::cos(f * 0.6f), std::sin(f * 2.3f + 1.0f));
}
template <>
Quaternionf MakeValue<Quaternionf>(float f)
{
    return Normalize(Quaternionf(std::sin(f), std::cos(f * 0.7f), std::sin(f * 1.3f + 1.0f), 1.5f));
}

template <typename T>
void FillCurve(AnimationCurveTpl<T>& curve)
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        float f = float(i);
        T slope = MakeValue<T>(f * 0.37f + 2.0f);
        curve.InsertKey(KeyframeTpl<T>(f, MakeValue<T>(f), slope, slope));
    }
}

uint32_t LiveBlocks()
{
    AllocationManager& manager = GetAllocationManager();
    uint32_t live = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        if (MemoryAllocator* allocator = manager.GetAllocatorAt(i))
            live += allocator->GetNumberOfAllocations();
    }
    return live;
}

// Bisection over the key times and the Hermite segment, every time.
template <typename T>
T TextbookSample(const dynamic_array<KeyframeTpl<T>>& keys, float t)
{
    const KeyframeTpl<T>* found = std::upper_bound(
        keys.begin(), keys.end(), t, [](float time, const KeyframeTpl<T>& key) { return time < key.time; });
    int n = int(keys.size());
    int rhs = std::min(int(found - keys.begin()), n - 1);
    int lhs = std::max(rhs - 1, 0);
    const KeyframeTpl<T>& left = keys[lhs];
    const KeyframeTpl<T>& right = keys[rhs];
    float dx = right.time - left.time;
    if (dx == 0.0f)
        return left.value;
    float s = (t - left.time) / dx;
    return HermiteValue(left.value, left.outSlope * dx, right.inSlope * dx, right.value, s);
}

enum class Method
{
    Cached,
    Uncached,
    Textbook,
};

template <typename T, Method method>
void BM_StreamingSample(benchmark::State& state)
{
    CountingAllocator counting;
    AnimationCurveTpl<T> curve;
    curve.m_Curve.SetLabel(counting.Label());
    FillCurve(curve);

    uint32_t requestsBefore = counting.Requests();
    uint32_t liveBefore = LiveBlocks();
    // The time comes from an integer frame count, so no floating-point chain runs from one sample to
    // the next and each sample's own cost is what is measured.
    const uint32_t framesPerPass = uint32_t(float(kKeyCount - 1) / kStep);
    uint32_t frame = 0;
    for (auto _ : state)
    {
        float t = float(frame) * kStep;
        T value;
        if constexpr (method == Method::Cached)
            value = curve.Sample(t);
        else if constexpr (method == Method::Uncached)
            value = curve.SampleWithoutCache(t);
        else
            value = TextbookSample(curve.m_Curve, t);
        benchmark::DoNotOptimize(value);
        if (++frame == framesPerPass)
            frame = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations"] = double(counting.Requests() - requestsBefore) + double(LiveBlocks() - liveBefore);
    curve.m_Curve.clear();
}

// A frame of an animated scene: many curves with keys at their own times, each sampled once at the
// frame's time. The keys of all curves no longer sit in the first-level cache and every curve takes
// its own path through a bisection.
template <typename T, Method method>
void BM_StreamingSampleManyCurves(benchmark::State& state)
{
    constexpr int kCurveCount = 512;
    std::vector<AnimationCurveTpl<T>> curves(kCurveCount);
    for (int c = 0; c < kCurveCount; ++c)
    {
        for (int i = 0; i < kKeyCount; ++i)
        {
            // Key spacing between 0.5 and 1.5, different for every curve.
            float f = float(i) + 0.5f * std::sin(float(c * 131 + i * 17));
            curves[c].InsertKey(KeyframeTpl<T>(f, MakeValue<T>(f + float(c)), MakeValue<T>(f * 0.3f), MakeValue<T>(f)));
        }
    }
    const uint32_t framesPerPass = uint32_t(float(kKeyCount - 2) / kStep);
    uint32_t frame = 0;
    for (auto _ : state)
    {
        float t = float(frame) * kStep;
        for (const AnimationCurveTpl<T>& curve : curves)
        {
            T value;
            if constexpr (method == Method::Cached)
                value = curve.Sample(t);
            else
                value = TextbookSample(curve.m_Curve, t);
            benchmark::DoNotOptimize(value);
        }
        if (++frame == framesPerPass)
            frame = 0;
    }
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}

BENCHMARK(BM_StreamingSampleManyCurves<float, Method::Cached>);
BENCHMARK(BM_StreamingSampleManyCurves<float, Method::Textbook>);
BENCHMARK(BM_StreamingSampleManyCurves<Vector3f, Method::Cached>);
BENCHMARK(BM_StreamingSampleManyCurves<Vector3f, Method::Textbook>);
BENCHMARK(BM_StreamingSampleManyCurves<Quaternionf, Method::Cached>);
BENCHMARK(BM_StreamingSampleManyCurves<Quaternionf, Method::Textbook>);

BENCHMARK(BM_StreamingSample<float, Method::Cached>);
BENCHMARK(BM_StreamingSample<float, Method::Uncached>);
BENCHMARK(BM_StreamingSample<float, Method::Textbook>);
BENCHMARK(BM_StreamingSample<Vector3f, Method::Cached>);
BENCHMARK(BM_StreamingSample<Vector3f, Method::Uncached>);
BENCHMARK(BM_StreamingSample<Vector3f, Method::Textbook>);
BENCHMARK(BM_StreamingSample<Quaternionf, Method::Cached>);
BENCHMARK(BM_StreamingSample<Quaternionf, Method::Uncached>);
BENCHMARK(BM_StreamingSample<Quaternionf, Method::Textbook>);
} // namespace

VELTO_BENCHMARK_PAIR("BM_StreamingSampleManyCurves<float, Method::Cached>",
                     "BM_StreamingSampleManyCurves<float, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<float, Method::Cached>", "BM_StreamingSample<float, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<float, Method::Uncached>", "BM_StreamingSample<float, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSampleManyCurves<Vector3f, Method::Cached>",
                     "BM_StreamingSampleManyCurves<Vector3f, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<Vector3f, Method::Cached>", "BM_StreamingSample<Vector3f, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<Vector3f, Method::Uncached>",
                     "BM_StreamingSample<Vector3f, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSampleManyCurves<Quaternionf, Method::Cached>",
                     "BM_StreamingSampleManyCurves<Quaternionf, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<Quaternionf, Method::Cached>",
                     "BM_StreamingSample<Quaternionf, Method::Textbook>");
VELTO_BENCHMARK_PAIR("BM_StreamingSample<Quaternionf, Method::Uncached>",
                     "BM_StreamingSample<Quaternionf, Method::Textbook>");
