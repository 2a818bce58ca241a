// Sprite outline generation over growing images of four blobs (the time per pixel should stay flat),
// and triangulation beside the tessellator's own share of it, with the vertex merge beside the plain
// scan of the output it replaces.

#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"
#include "Runtime/Math/Outline/Tessellator.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
// Four discs covering about half of a size x size image.
CLibraryVector<uint8_t> FourBlobs(int32_t size)
{
    CLibraryVector<uint8_t> rgba(size_t(size) * size_t(size) * 4, 0);
    const float s = float(size);
    const float centres[4][2] = {{0.28f, 0.3f}, {0.72f, 0.27f}, {0.3f, 0.73f}, {0.7f, 0.7f}};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            for (const auto& c : centres)
            {
                const float dx = float(x) + 0.5f - c[0] * s, dy = float(y) + 0.5f - c[1] * s;
                if (dx * dx + dy * dy <= 0.04f * s * s)
                    rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = 255;
            }
    return rgba;
}

void GenerateBlobs(SpriteOutlineGenerator& generator, const CLibraryVector<uint8_t>& rgba, int32_t size)
{
    generator.Generate(rgba.data(), size, size, 0.5f, 0, true, 1, 1.0f, 1);
}

void BM_OutlineGeneration(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    const CLibraryVector<uint8_t> rgba = FourBlobs(size);
    for (auto _ : state)
    {
        SpriteOutlineGenerator generator;
        GenerateBlobs(generator, rgba, size);
        benchmark::DoNotOptimize(generator.GetPaths().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * size * size);
}
BENCHMARK(BM_OutlineGeneration)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Time per pixel of the 1024 image over that of the 64 image, measured in one run.
void BM_OutlineGenerationPerPixelRatio(benchmark::State& state)
{
    const CLibraryVector<uint8_t> small = FourBlobs(64), large = FourBlobs(1024);
    double smallSeconds = 0.0, largeSeconds = 0.0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 256; ++i)
        {
            SpriteOutlineGenerator generator;
            GenerateBlobs(generator, small, 64);
        }
        auto t1 = std::chrono::steady_clock::now();
        SpriteOutlineGenerator generator;
        GenerateBlobs(generator, large, 1024);
        auto t2 = std::chrono::steady_clock::now();
        smallSeconds += std::chrono::duration<double>(t1 - t0).count();
        largeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // 256 small images hold as many pixels as one large one.
    state.counters["large_over_small_per_pixel"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_OutlineGenerationPerPixelRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

struct TriangulationInput
{
    SpriteOutlineGenerator generator;
    explicit TriangulationInput(int32_t size, float detail)
    {
        const CLibraryVector<uint8_t> rgba = FourBlobs(size);
        generator.Generate(rgba.data(), size, size, detail, 0, true, 1, 1.0f, 1);
    }
};

// The tessellator alone on the same contours: what Triangulate cannot avoid.
void TessellateOnly(const SpriteOutlineGenerator& generator)
{
    TessellatorHandle* tess = tessNewTess(nullptr);
    for (const OutlinePath& path : generator.GetPaths())
        tessAddContour(tess, 2, path.vertices.data(), int(sizeof(OutlineVertex)), int(path.vertices.size()));
    tessTesselate(tess, kTessWindingNonZero, kTessElementPolygons, 3, 2, nullptr);
    benchmark::DoNotOptimize(tessGetElements(tess));
    benchmark::DoNotOptimize(tessGetVertices(tess));
    benchmark::DoNotOptimize(tessGetElementCount(tess));
    tessDeleteTess(tess);
}

void BM_Triangulate(benchmark::State& state)
{
    TriangulationInput input(int32_t(state.range(0)), 0.0f);
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);
    for (auto _ : state)
        benchmark::DoNotOptimize(input.generator.Triangulate(vertices, indices, false));
    state.counters["vertices"] = vertices.size();
}
BENCHMARK(BM_Triangulate)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_TessellatorAlone(benchmark::State& state)
{
    TriangulationInput input(int32_t(state.range(0)), 0.0f);
    for (auto _ : state)
        TessellateOnly(input.generator);
}
BENCHMARK(BM_TessellatorAlone)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The merge as a scan of the output per corner, over the same corner stream: the reference the cell
// grid replaces.
void BM_VertexMergeByScanReference(benchmark::State& state)
{
    TriangulationInput input(int32_t(state.range(0)), 0.0f);
    TessellatorHandle* tess = tessNewTess(nullptr);
    for (const OutlinePath& path : input.generator.GetPaths())
        tessAddContour(tess, 2, path.vertices.data(), int(sizeof(OutlineVertex)), int(path.vertices.size()));
    tessTesselate(tess, kTessWindingNonZero, kTessElementPolygons, 3, 2, nullptr);
    const int count = tessGetElementCount(tess) * 3;
    const int* elements = tessGetElements(tess);
    const float* positions = tessGetVertices(tess);
    CLibraryVector<Vector2f> out;
    CLibraryVector<uint16_t> indices;
    for (auto _ : state)
    {
        out.clear();
        indices.clear();
        for (int c = 0; c < count; ++c)
        {
            const Vector2f p(positions[elements[c] * 2], positions[elements[c] * 2 + 1]);
            size_t k = 0;
            while (k < out.size() && !(std::fabs(out[k].x - p.x) <= 1e-5f && std::fabs(out[k].y - p.y) <= 1e-5f))
                ++k;
            if (k == out.size())
                out.push_back(p);
            indices.push_back(uint16_t(k));
        }
        benchmark::DoNotOptimize(indices.data());
    }
    tessDeleteTess(tess);
    state.counters["vertices"] = double(out.size());
}
BENCHMARK(BM_VertexMergeByScanReference)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_Triangulate", "BM_TessellatorAlone");
