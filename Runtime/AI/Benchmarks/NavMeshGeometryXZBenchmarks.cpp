// The XZ area test in 64 bits beside the 32-bit form it replaces (target: at most 1.1x its time), over the
// same vertex triples. The 32-bit form wraps its products (unsigned arithmetic), so it is defined but wrong
// beyond about 46 340; the coordinates here stay below that, where both agree.

#include "Runtime/AI/NavMeshGeometryXZ.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
int32_t Area32(const int32_t* a, const int32_t* b, const int32_t* c)
{
    uint32_t bx = uint32_t(b[0]) - uint32_t(a[0]), bz = uint32_t(b[2]) - uint32_t(a[2]);
    uint32_t cx = uint32_t(c[0]) - uint32_t(a[0]), cz = uint32_t(c[2]) - uint32_t(a[2]);
    return int32_t(bx * cz - cx * bz);
}

std::vector<int32_t> Vertices()
{
    std::vector<int32_t> words(4 * 4096);
    uint32_t state = 2463534242u;
    for (int32_t& w : words)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        w = int32_t(state % 20000u) - 10000;
    }
    return words;
}

template <typename Area>
void RunAreas(benchmark::State& state, Area area)
{
    const std::vector<int32_t> words = Vertices();
    const int32_t count = int32_t(words.size() / 4) - 2;
    for (auto _ : state)
    {
        // One sign test per area, as the segment tests use them, kept scalar: they never run in batches.
        for (int32_t k = 0; k < count; ++k)
        {
            bool negative = area(&words[4 * k], &words[4 * k + 4], &words[4 * k + 8]) < 0;
            benchmark::DoNotOptimize(negative);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_AreaXZ64(benchmark::State& state)
{
    RunAreas(state, [](const int32_t* a, const int32_t* b, const int32_t* c) { return AreaXZ(a, b, c); });
}
BENCHMARK(BM_AreaXZ64);

void BM_AreaXZ32Reference(benchmark::State& state)
{
    RunAreas(state, Area32);
}
BENCHMARK(BM_AreaXZ32Reference);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AreaXZ64", "BM_AreaXZ32Reference");
