// Stripify of a 10 000-triangle grid beside meshoptimizer's meshopt_stripify, timed together (target: at
// most 3x its time, ratio <= 3), with both strip lengths reported. The reference allocates from the C
// library's heap, never through our allocator.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Graphics/Mesh/Tests/GridIndices.h"
#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdlib>
#include <vector>

namespace
{

void BM_StripifyGrid(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    meshopt_setAllocator(&std::malloc, &std::free);
    const uint32_t width = 50;
    const uint32_t height = 100;
    const auto indices = MakeGridIndices<std::vector<uint32_t, MallocAllocator<uint32_t>>>(width, height);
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
