// Stripify of a 10 000-triangle grid beside meshoptimizer's meshopt_stripify, timed together (target: at
// most 3x its time, ratio <= 3), with both strip lengths reported. The reference allocates from the C
// library's heap, never through our allocator.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdlib>
#include <vector>

namespace
{
// 50 x 100 quads, two triangles each, wound one way.
std::vector<uint32_t, MallocAllocator<uint32_t>> MakeGrid(uint32_t width, uint32_t height)
{
    std::vector<uint32_t, MallocAllocator<uint32_t>> indices;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t a = y * (width + 1) + x;
            const uint32_t b = a + 1;
            const uint32_t c = a + width + 1;
            const uint32_t d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return indices;
}

void BM_StripifyGrid(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    meshopt_setAllocator(&std::malloc, &std::free);
    const uint32_t width = 50;
    const uint32_t height = 100;
    const auto indices = MakeGrid(width, height);
    const size_t vertexCount = size_t(width + 1) * (height + 1);
    std::vector<uint32_t, MallocAllocator<uint32_t>> reference(meshopt_stripifyBound(indices.size()));
    dynamic_array<uint32_t> strip;
    size_t referenceLength = 0;
    bool ok = true;
    PairedBenchmark pair(state);
    for (auto _ : state)
        pair.Sample([&] { ok = Stripify(indices.data(), uint32_t(indices.size()), strip) && ok; },
                    [&] {
                        referenceLength =
                            meshopt_stripify(reference.data(), indices.data(), indices.size(), vertexCount, ~0u);
                    });
    if (!ok)
        state.SkipWithError("Stripify refused the grid");
    state.counters["triangles"] = double(indices.size() / 3);
    state.counters["strip_length"] = double(strip.size());
    state.counters["reference_strip_length"] = double(referenceLength);
}
BENCHMARK(BM_StripifyGrid)->Unit(benchmark::kMicrosecond);
} // namespace
