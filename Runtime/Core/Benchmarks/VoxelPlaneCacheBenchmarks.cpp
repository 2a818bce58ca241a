// VoxelPlaneCache::Find beside the same keys in std::unordered_map, and the four-wide box overlap search
// beside a plain scalar loop.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Utility/FourWideBoxes.h"
#include "Runtime/Core/Utility/VoxelPlaneCache.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr int kCells = 1000;

struct Point
{
    float v[3];
};

CLibraryVector<Point> MakePositions()
{
    CLibraryVector<Point> positions;
    for (int i = 0; i < kCells; ++i)
        positions.push_back(Point{{float(i % 10) + 0.5f, float((i / 10) % 10) * 4 + 0.5f, float(i / 100) + 0.5f}});
    return positions;
}

const float kDirection[3] = {0.2f, -1.0f, 0.1f};
const float kPlaneA[3] = {0, 1, 0};
const float kPlaneB[3] = {0, 0.5f, 0};

void BM_VoxelPlaneCacheFind(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CLibraryVector<Point> positions = MakePositions();
    VoxelPlaneCache cache;
    for (const Point& p : positions)
        cache.Store(p.v, kDirection, kPlaneA, kPlaneB, 1, 2, 1.0f);
    float a[3] = {}, b[3] = {};
    uint32_t w0 = 0, w1 = 0;
    for (auto _ : state)
    {
        for (const Point& p : positions)
            benchmark::DoNotOptimize(cache.Find(p.v, kDirection, a, b, w0, w1, 1.0f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_VoxelPlaneCacheFind);

struct PlaneRecord
{
    float first[3];
    float second[3];
    uint32_t firstWord;
    uint32_t secondWord;
};

// The same key computation, then a node-based map.
void BM_VoxelKeysInUnorderedMapFind(benchmark::State& state)
{
    CLibraryVector<Point> positions = MakePositions();
    CLibraryUnorderedMap<uint64_t, PlaneRecord> map;
    auto keyOf = [](const Point& p)
    { return VoxelPlaneCache::KeyOf(VoxelPlaneCache::CellOf(p.v, 1.0f), VoxelPlaneCache::DirectionIndex(kDirection)); };
    for (const Point& p : positions)
        map[keyOf(p)] = PlaneRecord{{0, 1, 0}, {0, 0.5f, 0}, 1, 2};
    float a[3] = {}, b[3] = {};
    uint32_t w0 = 0, w1 = 0;
    for (auto _ : state)
    {
        for (const Point& p : positions)
        {
            auto entry = map.find(keyOf(p));
            bool found = entry != map.end();
            if (found)
            {
                std::memcpy(a, entry->second.first, sizeof(a));
                std::memcpy(b, entry->second.second, sizeof(b));
                w0 = entry->second.firstWord;
                w1 = entry->second.secondWord;
            }
            benchmark::DoNotOptimize(found);
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            benchmark::DoNotOptimize(w0);
            benchmark::DoNotOptimize(w1);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_VoxelKeysInUnorderedMapFind);

constexpr uint32_t kBoxes = 1024;

// Small boxes scattered around the four, none overlapping them but the last, so every box is tested.
CLibraryVector<BoxListEntry> MakeBoxes()
{
    CLibraryVector<BoxListEntry> boxes;
    uint32_t state = 977;
    auto next = [&state](float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * float(state >> 8) / float(1 << 24);
    };
    while (boxes.size() + 1 < kBoxes)
    {
        BoxListEntry box{next(-5, 35), next(-5, 5), next(-5, 5), 0.25f, 0.25f, 0.25f};
        bool overlaps = false;
        for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
            overlaps |= std::fabs(box.centerX - x) <= 0.75f && std::fabs(box.centerY) <= 0.75f &&
                        std::fabs(box.centerZ) <= 0.75f;
        if (!overlaps)
            boxes.push_back(box);
    }
    boxes.push_back(BoxListEntry{30, 0, 0, 0.5f, 0.5f, 0.5f});
    return boxes;
}

const FourWideVector3 kCenters = {{0, 10, 20, 30}, {0, 0, 0, 0}, {0, 0, 0, 0}};
const FourWideVector3 kExtents = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};

void BM_FindFirstOverlappingBox(benchmark::State& state)
{
    CLibraryVector<BoxListEntry> boxes = MakeBoxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFirstOverlappingBox(kCenters, kExtents, boxes.data(), kBoxes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_FindFirstOverlappingBox);

std::pair<bool, uint32_t> ScalarFindFirstOverlappingBox(const FourWideVector3& centers, const FourWideVector3& extents,
                                                        const BoxListEntry* boxes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoxListEntry& box = boxes[i];
        for (int k = 0; k < 4; ++k)
        {
            if (std::fabs(centers.x[k] - box.centerX) <= extents.x[k] + box.extentX &&
                std::fabs(centers.y[k] - box.centerY) <= extents.y[k] + box.extentY &&
                std::fabs(centers.z[k] - box.centerZ) <= extents.z[k] + box.extentZ)
                return {true, i};
        }
    }
    return {false, 0};
}

void BM_ScalarFindFirstOverlappingBox(benchmark::State& state)
{
    CLibraryVector<BoxListEntry> boxes = MakeBoxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScalarFindFirstOverlappingBox(kCenters, kExtents, boxes.data(), kBoxes));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_ScalarFindFirstOverlappingBox);
} // namespace

VELTO_BENCHMARK_PAIR("BM_VoxelPlaneCacheFind", "BM_VoxelKeysInUnorderedMapFind");
VELTO_BENCHMARK_PAIR("BM_FindFirstOverlappingBox", "BM_ScalarFindFirstOverlappingBox");
