#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
// Finding an animated property by name hash: the table's search over its 16 hashes beside
#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
// std::unordered_map<uint32_t, int>::find over the same hashes (nodes from the C library's malloc, not
#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
// the program's operator new). Argument 1 looks up registered hashes, 0 hashes that are not there.
#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Objects/Animation/AnimatedPropertyTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
float GetNothing(Object*)
{
    return 0.0f;
}
void SetNothing(Object*, float) {}

constexpr int kLookups = 1024;

struct Properties
{
    AnimatedPropertyTable table;
    std::vector<uint32_t> hashes;
    std::vector<uint32_t> hits;
    std::vector<uint32_t> misses;
};

const Properties& GetProperties()
{
    static Properties* properties = []
    {
        Properties* p = new Properties;
        char name[32];
        for (int i = 0; i < AnimatedPropertyTable::kMaxProperties; ++i)
        {
            std::snprintf(name, sizeof(name), "m_Property%d.value", i);
            RegisterAnimatedProperty(p->table, name, NonObjectTypes::Float, GetNothing, SetNothing);
            p->hashes.push_back(Crc32OfCString(name));
        }
        std::mt19937 random(17);
        for (int i = 0; i < kLookups; ++i)
        {
            p->hits.push_back(p->hashes[random() % p->hashes.size()]);
            p->misses.push_back(uint32_t(random()));
        }
        return p;
    }();
    return *properties;
}

void BM_AnimatedPropertyTableFind(benchmark::State& state)
{
    const Properties& p = GetProperties();
    const std::vector<uint32_t>& lookups = state.range(0) != 0 ? p.hits : p.misses;
    for (auto _ : state)
    {
        for (uint32_t hash : lookups)
            benchmark::DoNotOptimize(p.table.FindPropertyIndex(hash));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_AnimatedPropertyTableFind)->Arg(1)->Arg(0);

void BM_UnorderedMapPropertyFind(benchmark::State& state)
{
    const Properties& p = GetProperties();
    std::unordered_map<uint32_t, int, std::hash<uint32_t>, std::equal_to<uint32_t>,
                       MallocAllocator<std::pair<const uint32_t, int>>>
        map;
    for (int i = 0; i < int(p.hashes.size()); ++i)
        map.emplace(p.hashes[i], i);
    const std::vector<uint32_t>& lookups = state.range(0) != 0 ? p.hits : p.misses;
    for (auto _ : state)
    {
        for (uint32_t hash : lookups)
        {
            auto found = map.find(hash);
            benchmark::DoNotOptimize(found != map.end() ? found->second : -1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapPropertyFind)->Arg(1)->Arg(0);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AnimatedPropertyTableFind", "BM_UnorderedMapPropertyFind");
