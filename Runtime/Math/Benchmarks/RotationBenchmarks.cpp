// Quaternion interpolation and conversions beside their glm counterparts, glm built with its SIMD path on
// (intrinsics and aligned types, set by the program's build).

#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace
{
constexpr size_t kCount = 1024;

struct Rotations
{
    CLibraryVector<Quaternionf> a, b, out;
    CLibraryVector<glm::quat> ga, gb, gout;
    CLibraryVector<Matrix4x4f> m;
    CLibraryVector<glm::mat4> gm;

    Rotations() : a(kCount), b(kCount), out(kCount), ga(kCount), gb(kCount), gout(kCount), m(kCount), gm(kCount)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            const float f = float(i);
            a[i] = Normalize(Quaternionf(std::sin(f), std::cos(f * 0.7f), std::sin(f * 1.3f + 1), 1.5f));
            b[i] = Normalize(Quaternionf(std::cos(f * 0.3f), std::sin(f * 2.1f), 0.4f, std::cos(f)));
            ga[i] = glm::quat(a[i].w, a[i].x, a[i].y, a[i].z);
            gb[i] = glm::quat(b[i].w, b[i].x, b[i].y, b[i].z);
            m[i] = QuaternionToMatrix(a[i]);
            gm[i] = glm::mat4_cast(ga[i]);
        }
    }
};

Rotations& Data()
{
    static Rotations data;
    return data;
}

void BM_Slerp(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = Slerp(d.a[i], d.b[i], 0.3f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Slerp);

void BM_GlmSlerp(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = glm::slerp(d.ga[i], d.gb[i], 0.3f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmSlerp);

void BM_QuaternionToMatrix(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.m[i] = QuaternionToMatrix(d.a[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QuaternionToMatrix);

void BM_GlmMat4Cast(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.gm[i] = glm::mat4_cast(d.ga[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmMat4Cast);

void BM_MatrixToQuaternion(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = MatrixToQuaternion(d.m[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixToQuaternion);

void BM_GlmQuatCast(benchmark::State& state)
{
    Rotations& d = Data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = glm::quat_cast(d.gm[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmQuatCast);
} // namespace

VELTO_BENCHMARK_PAIR("BM_Slerp", "BM_GlmSlerp");
VELTO_BENCHMARK_PAIR("BM_QuaternionToMatrix", "BM_GlmMat4Cast");
VELTO_BENCHMARK_PAIR("BM_MatrixToQuaternion", "BM_GlmQuatCast");
