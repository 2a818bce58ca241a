// Free/allocate pairs over a window of live blocks (mostly 16 to 1,024 bytes, some of 4 to 64 KiB),
// replayed identically on the TLSF heap over one 4 MB pool, the dynamic heap without locking, glibc
// and mimalloc. The window size sets how full (and so how fragmented) the heap is while it runs.
// Each pair is timed with the time-stamp counter: p50 and p99 are per pair, and p99 must stay flat as
// the window grows. mimalloc is loaded privately with dlopen so that it does not replace glibc's
// malloc in this process.

#include "Runtime/Core/Benchmarks/BenchmarkMimalloc.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/TLSFHeap.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <vector>

namespace
{
constexpr size_t kPoolBytes = 4 * 1024 * 1024;
constexpr int kPairsPerIteration = 4096;

struct Pair
{
    uint32_t slot;
    uint32_t size;
};

std::vector<Pair> MakeSequence(uint32_t slots)
{
    std::mt19937 random(20240611);
    std::vector<Pair> pairs(kPairsPerIteration);
    for (Pair& pair : pairs)
    {
        pair.slot = random() % slots;
        pair.size = random() % 32 == 0 ? 4096 + random() % (60 * 1024) : 16 + random() % (1024 - 16 + 1);
    }
    return pairs;
}

struct GlibcAllocator
{
    bool Available() const { return true; }
    void* Allocate(size_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

struct TLSFAllocator
{
    TLSFAllocator() : buffer(memalign(16, kPoolBytes)), heap(tlsf_create(buffer, kPoolBytes)) {}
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

template <typename Allocator>
void BM_Pairs(benchmark::State& state)
{
    Allocator allocator;
    if (!allocator.Available())
    {
        state.SkipWithError("the allocator could not be loaded");
        return;
    }
    uint32_t slots = uint32_t(state.range(0));
    std::vector<Pair> pairs = MakeSequence(slots);
    std::vector<void*> live(slots, nullptr);
    // Fill the window, then free every other block so the heap starts fragmented.
    std::mt19937 random(7);
    for (uint32_t i = 0; i < slots; ++i)
        live[i] = allocator.Allocate(16 + random() % 1009);
    for (uint32_t i = 0; i < slots; i += 2)
    {
        allocator.Free(live[i]);
        live[i] = nullptr;
    }

    std::vector<uint64_t> ticks;
    ticks.reserve(size_t(kPairsPerIteration) * 64);
    int64_t failures = 0;
    for (auto _ : state)
    {
        for (const Pair& pair : pairs)
        {
            uint64_t start = __rdtsc();
            if (live[pair.slot])
                allocator.Free(live[pair.slot]);
            void* p = allocator.Allocate(pair.size);
            uint64_t end = __rdtsc();
            if (!p)
                ++failures;
            else
                *static_cast<volatile uint8_t*>(p) = 1;
            live[pair.slot] = p;
            if (ticks.size() < ticks.capacity())
                ticks.push_back(end - start);
        }
    }
    for (void* p : live)
        if (p)
            allocator.Free(p);

    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty())
    {
        state.counters["p50_ticks"] = double(ticks[ticks.size() / 2]);
        state.counters["p99_ticks"] = double(ticks[ticks.size() * 99 / 100]);
    }
    state.counters["failures"] = double(failures);
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}

// Live blocks in the window: about 1 %, 20 %, 45 % and 75 % of the pool in use.
#define PAIR_WINDOWS Arg(32)->Arg(512)->Arg(1200)->Arg(2000)
BENCHMARK_TEMPLATE(BM_Pairs, TLSFAllocator)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, TLSFAlignedAllocator)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, GlibcAllocator)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, DynamicHeap)->PAIR_WINDOWS;
BENCHMARK_TEMPLATE(BM_Pairs, Mimalloc)->PAIR_WINDOWS;
} // namespace
