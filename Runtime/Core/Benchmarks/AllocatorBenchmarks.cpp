// Free/allocate pairs over a window of live blocks (mostly 16 to 1,024 bytes, some of 4 to 64 KiB),
// replayed identically on the TLSF heap over one 16 MB pool, the dynamic heap (4 MB pools) without
// locking, glibc and mimalloc. The window size sets how full (and so how fragmented) the heap is while it
// runs. Each pair is timed with the time-stamp counter: p50 and p99 are per pair, and p99 must stay flat
// as the window grows. The TLSF pool holds the largest window with room to spare: a failed request
// returns at once and would flatter the figures, so any failure stops the benchmark with an error.
//
// Each of those runs one allocator after the other, so on a shared machine the two sides of a ratio
// meet different loads. BM_PairsAlternated replays the same windows on TLSF and glibc side by side,
// alternating passes of 4,096 pairs between them (see PairedBenchmark): its "ratio" is the median of
// the passes' ratios, and it leaves out the per-pair clock readings, which add the same cost to both.

#include "Runtime/Core/Benchmarks/PairedBenchmark.h"
#include "Runtime/Core/Benchmarks/ReferenceAllocators.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/TLSFHeap.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <random>

namespace
{
constexpr size_t kPoolBytes = 4 * 1024 * 1024;
constexpr size_t kTLSFPoolBytes = 16 * 1024 * 1024;
constexpr int kPairsPerIteration = 4096;

struct Pair
{
    uint32_t slot;
    uint32_t size;
};

CLibraryVector<Pair> MakeSequence(uint32_t slots)
{
    std::mt19937 random(20240611);
    CLibraryVector<Pair> pairs(kPairsPerIteration);
    for (Pair& pair : pairs)
    {
        pair.slot = random() % slots;
        pair.size = random() % 32 == 0 ? 4096 + random() % (60 * 1024) : 16 + random() % (1024 - 16 + 1);
    }
    return pairs;
}

struct TLSFAllocator
{
    TLSFAllocator() : buffer(memalign(16, kTLSFPoolBytes)), heap(tlsf_create(buffer, kTLSFPoolBytes)) {}
    bool Available() const { return heap != nullptr; }
    ~TLSFAllocator() { std::free(buffer); }
    void* Allocate(size_t size) { return tlsf_malloc(heap, size); }
    void Free(void* p) { tlsf_free(heap, p); }
    void* buffer;
    tlsf_t heap;
};

struct TLSFAlignedAllocator : TLSFAllocator
{
    void* Allocate(size_t size) { return tlsf_memalign(heap, 16, size); }
};

struct DynamicHeap
{
    DynamicHeapAllocator heap{kPoolBytes, 1024, false, "BenchmarkHeap"};
    bool Available() const { return true; }
    void* Allocate(size_t size) { return heap.Allocate(size, 16); }
    void Free(void* p) { heap.Deallocate(p); }
};

// One allocator's window: filled, then every other block freed so the heap starts fragmented.
template <typename Allocator>
struct PairWindow
{
    explicit PairWindow(uint32_t slots) : pairs(MakeSequence(slots)), live(slots, nullptr)
    {
        if (!allocator.Available())
            return;
        std::mt19937 random(7);
        for (uint32_t i = 0; i < slots; ++i)
            live[i] = allocator.Allocate(16 + random() % 1009);
        for (uint32_t i = 0; i < slots; i += 2)
        {
            allocator.Free(live[i]);
            live[i] = nullptr;
        }
    }
    ~PairWindow()
    {
        for (void* p : live)
            if (p)
                allocator.Free(p);
    }

    // The pair at index: free the slot's block, if any, and allocate its new one.
    void* Replace(const Pair& pair)
    {
        if (live[pair.slot])
            allocator.Free(live[pair.slot]);
        return allocator.Allocate(pair.size);
    }
    void Store(const Pair& pair, void* p)
    {
        if (!p)
            ++failures;
        else
            *static_cast<volatile uint8_t*>(p) = 1;
        live[pair.slot] = p;
    }
    void Pass()
    {
        for (const Pair& pair : pairs)
            Store(pair, Replace(pair));
    }

    Allocator allocator;
    CLibraryVector<Pair> pairs;
    CLibraryVector<void*> live;
    int64_t failures = 0;
};

template <typename Allocator>
void BM_Pairs(benchmark::State& state)
{
    PairWindow<Allocator> window(uint32_t(state.range(0)));
    if (!window.allocator.Available())
    {
        state.SkipWithError("the allocator could not be loaded");
        return;
    }

    CLibraryVector<uint64_t> ticks;
    ticks.reserve(size_t(kPairsPerIteration) * 64);
    for (auto _ : state)
    {
        for (const Pair& pair : window.pairs)
        {
            uint64_t start = __rdtsc();
            void* p = window.Replace(pair);
            uint64_t end = __rdtsc();
            window.Store(pair, p);
            if (ticks.size() < ticks.capacity())
                ticks.push_back(end - start);
        }
    }

    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty())
    {
        state.counters["p50_ticks"] = double(ticks[ticks.size() / 2]);
        state.counters["p99_ticks"] = double(ticks[ticks.size() * 99 / 100]);
    }
    if (window.failures != 0)
        state.SkipWithError("an allocation failed: the heap is too small for the window");
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}

template <typename Allocator>
void BM_PairsAlternated(benchmark::State& state)
{
    PairWindow<Allocator> ours(uint32_t(state.range(0)));
    PairWindow<Glibc> reference(uint32_t(state.range(0)));
    if (!ours.allocator.Available())
    {
        state.SkipWithError("the allocator could not be loaded");
        return;
    }
    {
        PairedBenchmark pair(state);
        for (auto _ : state)
            pair.Sample([&] { ours.Pass(); }, [&] { reference.Pass(); });
    }
    if (ours.failures != 0 || reference.failures != 0)
        state.SkipWithError("an allocation failed: the heap is too small for the window");
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}

// Live blocks in the window: about 0.05, 0.8, 1.9 and 3.2 MB in use.
#define PAIR_WINDOWS Arg(32)->Arg(512)->Arg(1200)->Arg(2000)
BENCHMARK_TEMPLATE(BM_Pairs, TLSFAllocator)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, TLSFAlignedAllocator)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, Glibc)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, DynamicHeap)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, Mimalloc)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_PairsAlternated, TLSFAllocator)->PAIR_WINDOWS;
} // namespace

VELTO_BENCHMARK_PAIR("BM_Pairs<TLSFAllocator>", "BM_Pairs<Glibc>");
VELTO_BENCHMARK_PAIR("BM_Pairs<TLSFAlignedAllocator>", "BM_Pairs<Glibc>");
VELTO_BENCHMARK_PAIR("BM_Pairs<DynamicHeap>", "BM_Pairs<Glibc>");
VELTO_BENCHMARK_PAIR("BM_Pairs<DynamicHeap>", "BM_Pairs<Mimalloc>", "ratio_mimalloc");
