// Matrix products, point transforms and the general inverse beside glm built with the same SSE2 flags and
// its SIMD path on (intrinsics and aligned types, set by the program's build: glm's SSE2 matrix product,
// matrix-vector product and inverse).

#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kBatch = 1 << 20;

Matrix4x4f SampleMatrix(size_t i)
{
    Matrix4x4f m;
    for (int k = 0; k < 16; ++k)
        m[k] = std::sin(float(i) * 0.37f + float(k) * 1.3f) + (k % 5 == 0 ? 2.0f : 0.0f);
    return m;
}

struct MatrixSet
{
    CLibraryVector<Matrix4x4f> a, b, out;
    CLibraryVector<glm::mat4> ga, gb, gout;

    explicit MatrixSet(size_t count) : a(count), b(count), out(count), ga(count), gb(count), gout(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = SampleMatrix(i);
            b[i] = SampleMatrix(i + count);
            ga[i] = glm::make_mat4(a[i].m_Data);
            gb[i] = glm::make_mat4(b[i].m_Data);
        }
    }
};

MatrixSet& Batch()
{
    static MatrixSet set(kBatch);
    return set;
}

void BM_MultiplyMatrixArray4x4(benchmark::State& state)
{
    MatrixSet& s = Batch();
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(s.a.data(), s.b.data(), s.out.data(), kBatch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MultiplyMatrixArray4x4)->Unit(benchmark::kMillisecond);

void BM_GlmMat4Product(benchmark::State& state)
{
    MatrixSet& s = Batch();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
            s.gout[i] = s.ga[i] * s.gb[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GlmMat4Product)->Unit(benchmark::kMillisecond);

struct PointSet
{
    CLibraryVector<Vector3f> in, out;
    CLibraryVector<glm::vec3> gin, gout;

    PointSet() : in(kBatch), out(kBatch), gin(kBatch), gout(kBatch)
    {
        for (size_t i = 0; i < kBatch; ++i)
        {
            in[i] = Vector3f(std::sin(float(i)), std::cos(float(i) * 0.5f), float(i % 100) * 0.1f);
            gin[i] = glm::vec3(in[i].x, in[i].y, in[i].z);
        }
    }
};

PointSet& Points()
{
    static PointSet set;
    return set;
}

void BM_TransformPoints3x4(benchmark::State& state)
{
    PointSet& p = Points();
    const Matrix4x4f m = SampleMatrix(7);
    for (auto _ : state)
    {
        TransformPoints3x4(m, p.in.data(), p.out.data(), kBatch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TransformPoints3x4)->Unit(benchmark::kMillisecond);

void BM_GlmTransformPoints(benchmark::State& state)
{
    PointSet& p = Points();
    const Matrix4x4f source = SampleMatrix(7);
    const glm::mat4 m = glm::make_mat4(source.m_Data);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
            p.gout[i] = glm::vec3(m * glm::vec4(p.gin[i], 1.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GlmTransformPoints)->Unit(benchmark::kMillisecond);

constexpr size_t kInverseCount = 1024;

void BM_InvertMatrixGeneral(benchmark::State& state)
{
    MatrixSet& s = Batch();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kInverseCount; ++i)
            benchmark::DoNotOptimize(InvertMatrixGeneral(s.a[i], s.out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInverseCount);
}
BENCHMARK(BM_InvertMatrixGeneral);

void BM_GlmInverse(benchmark::State& state)
{
    MatrixSet& s = Batch();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kInverseCount; ++i)
            s.gout[i] = glm::inverse(s.ga[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInverseCount);
}
BENCHMARK(BM_GlmInverse);
} // namespace

VELTO_BENCHMARK_PAIR("BM_MultiplyMatrixArray4x4", "BM_GlmMat4Product");
VELTO_BENCHMARK_PAIR("BM_TransformPoints3x4", "BM_GlmTransformPoints");
VELTO_BENCHMARK_PAIR("BM_InvertMatrixGeneral", "BM_GlmInverse");
