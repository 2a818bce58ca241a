// The pools beside the general allocators on the same requests. FixedBlockPool: 1,024 blocks of 20 to
// 64 bytes allocated, then freed in a shuffled order, from one pool of 64-byte blocks, glibc and
// mimalloc. PageAllocator: 1,024 requests of 16 to 256 bytes bumped from 32 KB pages released
// together, beside malloc and free of the same sizes.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Benchmarks/ReferenceAllocators.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/PagePool.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace
{
constexpr int kBlocks = 1024;

struct Requests
{
    CLibraryVector<uint32_t> sizes;
    CLibraryVector<uint32_t> freeOrder;
};

Requests MakeRequests(uint32_t smallest, uint32_t largest)
{
    std::mt19937 random(20240611);
    Requests requests;
    for (int i = 0; i < kBlocks; ++i)
    {
        requests.sizes.push_back(smallest + random() % (largest - smallest + 1));
        requests.freeOrder.push_back(uint32_t(i));
    }
    std::shuffle(requests.freeOrder.begin(), requests.freeOrder.end(), random);
    return requests;
}

struct Pool
{
    FixedBlockPool pool{kLabelDefault, "Benchmark", 64, 32768, 16};
    bool Available() const { return true; }
    void* Allocate(size_t size) { return pool.Allocate(uint32_t(size)); }
    void Free(void* p) { pool.Deallocate(p); }
};

template <typename Allocator>
void BM_SmallBlocks(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Allocator allocator;
    if (!allocator.Available())
    {
        state.SkipWithError("the allocator could not be loaded");
        return;
    }
    Requests requests = MakeRequests(20, 64);
    CLibraryVector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = allocator.Allocate(requests.sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (uint32_t index : requests.freeOrder)
            allocator.Free(blocks[index]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_PageAllocatorBump(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    Requests requests = MakeRequests(16, 256);
    PagePool pool;
    pool.Initialize("Benchmark", kLabelDefault);
    for (auto _ : state)
    {
        PageAllocator allocator(pool);
        for (uint32_t size : requests.sizes)
            benchmark::DoNotOptimize(allocator.Allocate(size));
        pool.ReleaseAll();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_PageAllocatorMalloc(benchmark::State& state)
{
    Requests requests = MakeRequests(16, 256);
    CLibraryVector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = std::malloc(requests.sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
} // namespace

BENCHMARK_TEMPLATE(BM_SmallBlocks, Pool);
BENCHMARK_TEMPLATE(BM_SmallBlocks, Glibc);
BENCHMARK_TEMPLATE(BM_SmallBlocks, Mimalloc);
BENCHMARK(BM_PageAllocatorBump);
BENCHMARK(BM_PageAllocatorMalloc);

VELTO_BENCHMARK_PAIR("BM_SmallBlocks<Pool>", "BM_SmallBlocks<Glibc>");
VELTO_BENCHMARK_PAIR("BM_SmallBlocks<Pool>", "BM_SmallBlocks<Mimalloc>", "ratio_mimalloc");
VELTO_BENCHMARK_PAIR("BM_PageAllocatorBump", "BM_PageAllocatorMalloc");
