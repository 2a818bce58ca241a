// Culling and intersection routines beside the obvious scalar forms and glm built with the same flags and
// its SIMD path on (intrinsics and aligned types, set by the program's build).

#include "Runtime/Math/Geometry/BoundsUtility.h"
#include "Runtime/Math/Geometry/PackedPlanes.h"
#include "Runtime/Math/Geometry/PlaneCulling.h"
#include "Runtime/Math/Geometry/RayIntersection.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/intersect.hpp>

#include <cmath>

namespace
{
constexpr size_t kBoxCount = 1 << 20;
constexpr size_t kTriangleCount = 1 << 16;

// A camera's six planes and a million boxes scattered around it, about half of them visible.
struct CullingSet
{
    Plane planes[6];
    PackedPlanes packed[2];
    int paddedCount;
    CLibraryVector<AABB> boxes;
    CLibraryVector<glm::vec4> glmPlanes;

    CullingSet() : boxes(kBoxCount)
    {
        Matrix4x4f projection, view, viewProjection;
        projection.MakePerspective(60.0f, 1.5f, 0.3f, 500.0f);
        view.MakeTranslation(Vector3f(0, 0, -50));
        MultiplyMatrices4x4(projection, view, viewProjection);
        ExtractProjectionPlanes(viewProjection, planes);
        paddedCount = PackPlanesSoA(planes, 6, packed);
        for (const Plane& p : planes)
            glmPlanes.emplace_back(p.normal.x, p.normal.y, p.normal.z, p.distance);
        for (size_t i = 0; i < kBoxCount; ++i)
        {
            const float f = float(i);
            boxes[i] = AABB(Vector3f(std::sin(f * 0.71f) * 300.0f, std::sin(f * 1.37f) * 200.0f,
                                     std::sin(f * 0.23f) * 400.0f - 100.0f),
                            Vector3f(1.0f + std::fabs(std::sin(f)) * 5.0f, 2.0f, 3.0f));
        }
    }
};

CullingSet& Culling()
{
    static CullingSet set;
    return set;
}

void BM_AABBInsidePlanes(benchmark::State& state)
{
    CullingSet& s = Culling();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : s.boxes)
            visible += AABBInsidePlanes(box, s.planes);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_AABBInsidePlanes)->Unit(benchmark::kMillisecond);

void BM_AABBInsidePackedPlanes(benchmark::State& state)
{
    CullingSet& s = Culling();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : s.boxes)
            visible += AABBInsidePackedPlanes(box, s.packed, s.paddedCount);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_AABBInsidePackedPlanes)->Unit(benchmark::kMillisecond);

void BM_GlmPlaneDotLoop(benchmark::State& state)
{
    CullingSet& s = Culling();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : s.boxes)
        {
            const glm::vec4 center(box.m_Center.x, box.m_Center.y, box.m_Center.z, 1.0f);
            const glm::vec4 extent(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z, 0.0f);
            bool inside = true;
            for (const glm::vec4& plane : s.glmPlanes)
            {
                if (glm::dot(plane, center) + glm::dot(glm::abs(plane), extent) < 0.0f)
                {
                    inside = false;
                    break;
                }
            }
            visible += inside;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_GlmPlaneDotLoop)->Unit(benchmark::kMillisecond);

struct RaySet
{
    CLibraryVector<Vector3f> vertices;
    CLibraryVector<glm::vec3> glmVertices;
    Ray ray;

    RaySet() : vertices(kTriangleCount * 3), ray(Vector3f(0.1f, 0.2f, -10.0f), NormalizeSafe(Vector3f(0.01f, 0.02f, 1)))
    {
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const float f = float(i);
            vertices[i] = Vector3f(std::sin(f * 0.9f) * 2.0f, std::sin(f * 1.7f) * 2.0f, std::sin(f * 0.3f) * 5.0f);
            glmVertices.emplace_back(vertices[i].x, vertices[i].y, vertices[i].z);
        }
    }
};

RaySet& Rays()
{
    static RaySet set;
    return set;
}

void BM_IntersectRayTriangle(benchmark::State& state)
{
    RaySet& s = Rays();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < s.vertices.size(); i += 3)
        {
            float t;
            if (IntersectRayTriangle(s.ray, s.vertices[i], s.vertices[i + 1], s.vertices[i + 2], t))
                sum += t;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTriangleCount);
}
BENCHMARK(BM_IntersectRayTriangle)->Unit(benchmark::kMicrosecond);

void BM_GlmIntersectRayTriangle(benchmark::State& state)
{
    RaySet& s = Rays();
    const glm::vec3 origin(s.ray.origin.x, s.ray.origin.y, s.ray.origin.z);
    const glm::vec3 direction(s.ray.direction.x, s.ray.direction.y, s.ray.direction.z);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < s.glmVertices.size(); i += 3)
        {
            glm::vec2 barycentric;
            float t;
            if (glm::intersectRayTriangle(origin, direction, s.glmVertices[i], s.glmVertices[i + 1],
                                          s.glmVertices[i + 2], barycentric, t))
                sum += t;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTriangleCount);
}
BENCHMARK(BM_GlmIntersectRayTriangle)->Unit(benchmark::kMicrosecond);

Matrix4x4f SampleTransform()
{
    Matrix4x4f m;
    m.MakeRotationTranslationScale(Vector3f(3, -2, 7), Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f)),
                                   Vector3f(1.5f, 2.0f, 0.5f));
    return m;
}

void BM_TransformAABBAffine(benchmark::State& state)
{
    CullingSet& s = Culling();
    const Matrix4x4f m = SampleTransform();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& box : s.boxes)
        {
            const AABB t = TransformAABBAffine(box, m);
            sum += t.m_Center.x + t.m_Extent.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_TransformAABBAffine)->Unit(benchmark::kMillisecond);

void BM_GlmTransformEightCorners(benchmark::State& state)
{
    CullingSet& s = Culling();
    const Matrix4x4f m = SampleTransform();
    const glm::mat4 gm = glm::make_mat4(m.m_Data);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& box : s.boxes)
        {
            const glm::vec3 c(box.m_Center.x, box.m_Center.y, box.m_Center.z);
            const glm::vec3 e(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
            glm::vec3 lo(INFINITY), hi(-INFINITY);
            for (int k = 0; k < 8; ++k)
            {
                const glm::vec3 corner =
                    c + glm::vec3((k & 1) ? e.x : -e.x, (k & 2) ? e.y : -e.y, (k & 4) ? e.z : -e.z);
                const glm::vec3 p = glm::vec3(gm * glm::vec4(corner, 1.0f));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            sum += (lo.x + hi.x) * 0.5f + (hi.y - lo.y) * 0.5f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_GlmTransformEightCorners)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AABBInsidePlanes", "BM_GlmPlaneDotLoop");
VELTO_BENCHMARK_PAIR("BM_AABBInsidePackedPlanes", "BM_GlmPlaneDotLoop");
VELTO_BENCHMARK_PAIR("BM_IntersectRayTriangle", "BM_GlmIntersectRayTriangle");
VELTO_BENCHMARK_PAIR("BM_TransformAABBAffine", "BM_GlmTransformEightCorners");
