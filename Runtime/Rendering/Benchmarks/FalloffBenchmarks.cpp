// A shared falloff hit among 1,000 distinct tables beside a std::unordered_map keyed by the tables' 52
// bytes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Rendering/Lighting/LightFalloffTable.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kTables = 1000;

using Table = std::array<float, kFalloffTableValueCount>;
struct TableBytesHash
{
    size_t operator()(const Table& table) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(table.data()), 52));
    }
};
struct TableBytesEqual
{
    bool operator()(const Table& a, const Table& b) const { return std::memcmp(a.data(), b.data(), 52) == 0; }
};

std::vector<std::array<float, kFalloffTableValueCount>> MakeTables()
{
    std::vector<std::array<float, kFalloffTableValueCount>> tables(kTables);
    for (int t = 0; t < kTables; ++t)
        for (uint32_t i = 0; i < kFalloffTableValueCount; ++i)
            tables[size_t(t)][i] = float(i + 1) / 16.0f + float(t) * 1e-4f;
    return tables;
}

void BM_GetSharedFalloffHit(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    auto tables = MakeTables();
    SharedFalloffSet set;
    for (auto& table : tables)
    {
        float values[kFalloffTableValueCount];
        std::memcpy(values, table.data(), sizeof(values));
        set.GetSharedFalloff(values)->Release();
    }
    size_t i = 0;
    for (auto _ : state)
    {
        float values[kFalloffTableValueCount];
        std::memcpy(values, tables[i].data(), sizeof(values));
        SharedFalloffData* shared = set.GetSharedFalloff(values);
        benchmark::DoNotOptimize(shared);
        shared->Release();
        i = i + 1 == tables.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_GetSharedFalloffHit);

void BM_ReferenceUnorderedMapOfBytes(benchmark::State& state)
{
    auto tables = MakeTables();
    CLibraryUnorderedMap<Table, int, TableBytesHash, TableBytesEqual> map;
    for (int t = 0; t < kTables; ++t)
        map.emplace(tables[size_t(t)], t);
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(tables[i]);
        benchmark::DoNotOptimize(found->second);
        i = i + 1 == tables.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReferenceUnorderedMapOfBytes);
} // namespace

VELTO_BENCHMARK_PAIR("BM_GetSharedFalloffHit", "BM_ReferenceUnorderedMapOfBytes");
