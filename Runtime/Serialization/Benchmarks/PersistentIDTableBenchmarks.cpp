// Instance id lookups of 100 k objects of one file, both directions, in a contiguous range beside the
// ordered maps that hold ordinary ids. The range is pure arithmetic and should be at least ten times
// faster.

#include "Runtime/Serialization/ObjectStore/PersistentIDTable.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int64_t kObjectCount = 100000;
constexpr int32_t kFile = 3;

SerializedObjectID Id(int64_t local)
{
    SerializedObjectID id;
    id.serializedFileIndex = kFile;
    id.localIdentifierInFile = local;
    return id;
}

void LookUpAll(benchmark::State& state, PersistentIDTable& table)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int64_t local = 1; local <= kObjectCount; ++local)
        {
            InstanceID instanceID = table.GetOrCreateInstanceID(Id(local));
            SerializedObjectID back;
            table.InstanceIDToObjectID(instanceID, back);
            sum += back.localIdentifierInFile;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_IDLookupsContiguousRange(benchmark::State& state)
{
    PersistentIDTable table;
    InstanceID first = 0, last = 0;
    table.BeginContiguousRange(kObjectCount, kFile, first, last);
    LookUpAll(state, table);
}
BENCHMARK(BM_IDLookupsContiguousRange)->Unit(benchmark::kMicrosecond);

void BM_IDLookupsOrderedMaps(benchmark::State& state)
{
    PersistentIDTable table;
    for (int64_t local = 1; local <= kObjectCount; ++local)
        table.GetOrCreateInstanceID(Id(local));
    LookUpAll(state, table);
}
BENCHMARK(BM_IDLookupsOrderedMaps)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_IDLookupsContiguousRange", "BM_IDLookupsOrderedMaps");
