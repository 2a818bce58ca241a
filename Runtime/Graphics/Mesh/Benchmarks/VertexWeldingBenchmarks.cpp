// WeldVertexPositions beside a weld through std::unordered_map keyed by the positions' bits, in the same
// run (target: at least 2x faster on 65 536 vertices, half of them duplicates), and its time from 8 k to
// 64 k vertices (target: linear). The reference runs on the C library's heap, never through our allocator.
// The routine makes one allocation per call (its hash table) besides the remap array, which the loop
// keeps at its size.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Graphics/Mesh/VertexWelding.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace
{
using Key = std::array<uint32_t, 3>;

struct KeyHash
{
    size_t operator()(const Key& k) const
    {
        return std::hash<uint32_t>()(k[0]) ^ (std::hash<uint32_t>()(k[1]) * 31u) ^ (std::hash<uint32_t>()(k[2]) * 131u);
    }
};

using ReferenceMap =
    std::unordered_map<Key, uint16_t, KeyHash, std::equal_to<Key>, MallocAllocator<std::pair<const Key, uint16_t>>>;
using Positions = std::vector<Vector3f, MallocAllocator<Vector3f>>;
using Indices = std::vector<uint16_t, MallocAllocator<uint16_t>>;

// count vertices, every distinct position twice, scattered, at the irregular coordinates a scanned or
// modelled surface has; one index per vertex.
void MakeMesh(uint32_t count, Positions& positions, Indices& indices)
{
    positions.resize(count);
    uint32_t state = 2463534242u;
    auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (20.0f / 16777216.0f) - 10.0f;
    };
    for (uint32_t i = 0; i < count / 2; ++i)
        positions[i] = Vector3f(next(), next(), next());
    for (uint32_t i = count / 2; i < count; ++i)
        positions[i] = positions[(i * 40503u) % (count / 2)];
    indices.resize(count);
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t((i * 7u) % count);
}

// Positions with a NaN never merge, -0 and +0 do: the key folds the signs of zeros as the routine does.
Key PositionKey(const Vector3f& p)
{
    Key key;
    for (int c = 0; c < 3; ++c)
    {
        float v = p[c] == 0.0f ? 0.0f : p[c];
        std::memcpy(&key[c], &v, sizeof(uint32_t));
    }
    return key;
}

bool ReferenceWeld(Positions& positions, Indices& indices, Indices& remap)
{
    ReferenceMap map;
    map.reserve(positions.size());
    remap.resize(positions.size());
    uint32_t out = 0;
    for (uint32_t i = 0; i < positions.size(); ++i)
    {
        auto [it, added] = map.try_emplace(PositionKey(positions[i]), uint16_t(out));
        remap[i] = it->second;
        if (added)
            positions[out++] = positions[i];
    }
    if (out == positions.size())
        return false;
    positions.resize(out);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

void BM_WeldVertexPositions(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Positions sourcePositions;
    Indices sourceIndices;
    MakeMesh(uint32_t(state.range(0)), sourcePositions, sourceIndices);
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices;
    dynamic_array<uint16_t> remap;
    for (auto _ : state)
    {
        state.PauseTiming();
        positions.assign(sourcePositions.data(), sourcePositions.data() + sourcePositions.size());
        indices.assign(sourceIndices.data(), sourceIndices.data() + sourceIndices.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(WeldVertexPositions(positions, indices, remap));
        benchmark::ClobberMemory();
    }
    if (positions.size() * 2 != sourcePositions.size())
        state.SkipWithError("the weld did not find every duplicate (or random positions collided)");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WeldVertexPositions)->RangeMultiplier(2)->Range(8 << 10, 64 << 10)->Complexity(benchmark::oN);

void BM_ReferenceUnorderedMapWeld(benchmark::State& state)
{
    Positions sourcePositions;
    Indices sourceIndices;
    MakeMesh(uint32_t(state.range(0)), sourcePositions, sourceIndices);
    Positions positions;
    Indices indices;
    Indices remap;
    for (auto _ : state)
    {
        state.PauseTiming();
        positions = sourcePositions;
        indices = sourceIndices;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReferenceWeld(positions, indices, remap));
        benchmark::ClobberMemory();
    }
    if (positions.size() * 2 != sourcePositions.size())
        state.SkipWithError("the reference weld did not find every duplicate");
}
BENCHMARK(BM_ReferenceUnorderedMapWeld)->Arg(64 << 10);
} // namespace

VELTO_BENCHMARK_PAIR("BM_WeldVertexPositions/65536", "BM_ReferenceUnorderedMapWeld/65536");
