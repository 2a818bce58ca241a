// The split-tree page packer beside a next-fit shelf packer on the same 1,000 random rectangles: the
// counters give each one's density (rectangle area over the area of the pages used).

#include "Runtime/Math/Geometry/RectPacking.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kPageSize = 256;
constexpr int kRectCount = 1000;

CLibraryVector<Vector2f> RandomSizes()
{
    CLibraryVector<Vector2f> sizes;
    uint32_t seed = 2024;
    for (int i = 0; i < kRectCount; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float w = float(4 + (seed >> 8) % 60);
        seed = seed * 1664525u + 1013904223u;
        sizes.push_back(Vector2f(w, float(4 + (seed >> 8) % 60)));
    }
    return sizes;
}

double TotalArea(const CLibraryVector<Vector2f>& sizes)
{
    double area = 0.0;
    for (const Vector2f& s : sizes)
        area += double(s.x) * double(s.y);
    return area;
}

// Rows left to right, a new shelf when the row is full, a new page when the shelves are: the sizes in
// their given order, as the tree packer takes them.
int32_t ShelfPack(const CLibraryVector<Vector2f>& sizes, float padding, CLibraryVector<Vector2f>& positions)
{
    positions.resize(sizes.size());
    int32_t pages = 1;
    float x = 0.0f, y = 0.0f, shelfHeight = 0.0f;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const Vector2f& s = sizes[i];
        if (x + s.x > float(kPageSize))
        {
            x = 0.0f;
            y += shelfHeight;
            shelfHeight = 0.0f;
        }
        if (y + s.y > float(kPageSize))
        {
            ++pages;
            x = y = shelfHeight = 0.0f;
        }
        positions[i] = Vector2f(x, y);
        x += s.x + padding;
        shelfHeight = s.y + padding > shelfHeight ? s.y + padding : shelfHeight;
    }
    return pages;
}

void BM_PackRectsIntoPages(benchmark::State& state)
{
    const CLibraryVector<Vector2f> input = RandomSizes();
    dynamic_array<Vector2f> sizes(kLabelDefault), positions(kLabelDefault);
    dynamic_array<int32_t> pages(kLabelDefault);
    int32_t pageCount = 0;
    for (auto _ : state)
    {
        sizes.assign(input.data(), input.data() + input.size());
        PackRectsIntoPages(sizes, kPageSize, kPageSize, 1.0f, positions, pages, pageCount);
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["pages"] = pageCount;
    state.counters["density"] = TotalArea(input) / (double(pageCount) * kPageSize * kPageSize);
}
BENCHMARK(BM_PackRectsIntoPages);

void BM_ShelfPackReference(benchmark::State& state)
{
    const CLibraryVector<Vector2f> input = RandomSizes();
    CLibraryVector<Vector2f> positions;
    int32_t pageCount = 0;
    for (auto _ : state)
    {
        pageCount = ShelfPack(input, 1.0f, positions);
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["pages"] = pageCount;
    state.counters["density"] = TotalArea(input) / (double(pageCount) * kPageSize * kPageSize);
}
BENCHMARK(BM_ShelfPackReference);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PackRectsIntoPages", "BM_ShelfPackReference");
