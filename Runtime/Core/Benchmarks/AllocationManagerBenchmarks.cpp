// The labelled entry points beside the C library and mimalloc, in the patterns the engine uses them:
//   - free/allocate pairs of 16 to 1,024 bytes under "Default" on the main thread (target: at most
//     1.3 times glibc and 1.5 times mimalloc);
//   - "TempAlloc" blocks allocated and freed last in, first out (target: five times glibc or better);
//   - "TempJobAlloc" blocks allocated on four threads and freed on four others (target: as fast as
//     mimalloc or better);
//   - blocks a worker allocates under "Default" and the main thread frees through the routed pair,
//     beside glibc's cross-thread free (the ratio is reported).

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Benchmarks/ReferenceAllocators.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

namespace
{
constexpr int kPairsPerIteration = 4096;
constexpr uint32_t kWindow = 64;

struct Labelled
{
    static constexpr MemoryLabel kLabel = kLabelDefault;
    bool Available() const { return true; }
    void* Allocate(size_t size) { return MallocWithLabel(size, 16, kLabel); }
    void Free(void* p) { FreeWithLabel(p, kLabel); }
};

// The main thread's default heap called directly: what the manager and the pair add is the difference.
struct DefaultHeapAlone
{
    MemoryAllocator* heap = nullptr;
    bool Available()
    {
        heap = static_cast<ThreadRoutedAllocator*>(GetAllocationManager().GetAllocator(kLabelDefault))->GetMainMember();
        return true;
    }
    void* Allocate(size_t size) { return heap->Allocate(size, 16); }
    void Free(void* p) { heap->Deallocate(p); }
};

struct TempAlloc
{
    bool Available() const { return true; }
    void* Allocate(size_t size) { return MallocWithLabel(size, 16, kLabelTempAlloc); }
    void Free(void* p) { FreeWithLabel(p, kLabelTempAlloc); }
};

struct TempJobAlloc
{
    bool Available() const { return true; }
    void* Allocate(size_t size) { return MallocWithLabel(size, 16, kLabelTempJobAlloc); }
    void Free(void* p) { FreeWithLabel(p, kLabelTempJobAlloc); }
};

CLibraryVector<uint32_t> MakeSizes(uint32_t count)
{
    std::mt19937 random(20261216);
    CLibraryVector<uint32_t> sizes(count);
    for (uint32_t& size : sizes)
        size = 16 + random() % (1024 - 16 + 1);
    return sizes;
}

template <typename Allocator>
bool Prepare(benchmark::State& state, Allocator& allocator)
{
    SetUpPlayerMemoryForBenchmarks();
    if (!allocator.Available())
    {
        state.SkipWithError("the allocator could not be loaded");
        return false;
    }
    return true;
}

// Free/allocate pairs over a small window of live blocks, on the main thread.
template <typename Allocator>
void BM_MixedPairs(benchmark::State& state)
{
    Allocator allocator;
    if (!Prepare(state, allocator))
        return;
    CLibraryVector<uint32_t> sizes = MakeSizes(kPairsPerIteration);
    void* live[kWindow] = {};
    for (auto _ : state)
    {
        for (int i = 0; i < kPairsPerIteration; ++i)
        {
            void*& slot = live[(uint32_t(i) * 7u) % kWindow];
            if (slot != nullptr)
                allocator.Free(slot);
            slot = allocator.Allocate(sizes[size_t(i)]);
            *static_cast<volatile uint8_t*>(slot) = 1;
        }
    }
    for (void* p : live)
        if (p != nullptr)
            allocator.Free(p);
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}
BENCHMARK_TEMPLATE(BM_MixedPairs, Labelled);
BENCHMARK_TEMPLATE(BM_MixedPairs, DefaultHeapAlone);
BENCHMARK_TEMPLATE(BM_MixedPairs, Glibc);
BENCHMARK_TEMPLATE(BM_MixedPairs, Mimalloc);

// Nested scopes of short-lived blocks: four allocated, then freed newest first.
template <typename Allocator>
void BM_LifoScopes(benchmark::State& state)
{
    Allocator allocator;
    if (!Prepare(state, allocator))
        return;
    CLibraryVector<uint32_t> sizes = MakeSizes(kPairsPerIteration);
    for (auto _ : state)
    {
        for (int i = 0; i < kPairsPerIteration; i += 4)
        {
            void* blocks[4];
            for (int j = 0; j < 4; ++j)
            {
                blocks[j] = allocator.Allocate(sizes[size_t(i + j)]);
                *static_cast<volatile uint8_t*>(blocks[j]) = 1;
            }
            for (int j = 3; j >= 0; --j)
                allocator.Free(blocks[j]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}
BENCHMARK_TEMPLATE(BM_LifoScopes, TempAlloc);
BENCHMARK_TEMPLATE(BM_LifoScopes, Glibc);

// A single-producer, single-consumer ring of pointers between two threads.
class PointerRing
{
public:
    void Push(void* p)
    {
        uint32_t head = m_Head.load(std::memory_order_relaxed);
        while (head - m_Tail.load(std::memory_order_acquire) == kCapacity)
            std::this_thread::yield();
        m_Slots[head % kCapacity] = p;
        m_Head.store(head + 1, std::memory_order_release);
    }
    void* Pop()
    {
        uint32_t tail = m_Tail.load(std::memory_order_relaxed);
        while (m_Head.load(std::memory_order_acquire) == tail)
            std::this_thread::yield();
        void* p = m_Slots[tail % kCapacity];
        m_Tail.store(tail + 1, std::memory_order_release);
        return p;
    }

private:
    static constexpr uint32_t kCapacity = 256;
    void* m_Slots[kCapacity] = {};
    alignas(64) std::atomic<uint32_t> m_Head{0};
    alignas(64) std::atomic<uint32_t> m_Tail{0};
};

constexpr int kHandOffsPerThread = 8192;

// One side of a hand-off: allocates a block of each size (divided by the divisor) into the ring.
template <typename Allocator>
void AllocateInto(PointerRing& ring, Allocator& allocator, const CLibraryVector<uint32_t>& sizes, uint32_t divisor)
{
    for (uint32_t size : sizes)
    {
        void* p = allocator.Allocate(size / divisor);
        *static_cast<volatile uint8_t*>(p) = 1;
        ring.Push(p);
    }
}

// The other side: frees as many blocks as the producer makes.
template <typename Allocator>
void FreeFrom(PointerRing& ring, Allocator& allocator, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        allocator.Free(ring.Pop());
}

// Four producer threads allocate, four consumer threads free what they are handed.
template <typename Allocator>
void BM_AllocateHereFreeThere(benchmark::State& state)
{
    Allocator allocator;
    if (!Prepare(state, allocator))
        return;
    constexpr int kPairs = 4;
    CLibraryVector<uint32_t> sizes = MakeSizes(kHandOffsPerThread);
    for (auto _ : state)
    {
        PointerRing rings[kPairs];
        CLibraryVector<CLibraryThread> threads;
        threads.reserve(2 * kPairs);
        for (int t = 0; t < kPairs; ++t)
        {
            threads.emplace_back([&, t] { AllocateInto(rings[t], allocator, sizes, 4); });
            threads.emplace_back([&, t] { FreeFrom(rings[t], allocator, sizes.size()); });
        }
        for (CLibraryThread& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * kPairs * kHandOffsPerThread);
}
BENCHMARK_TEMPLATE(BM_AllocateHereFreeThere, TempJobAlloc)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocateHereFreeThere, Mimalloc)->UseRealTime();

// A worker allocates, the main thread (the benchmark's own) frees.
template <typename Allocator>
void BM_WorkerAllocatesMainFrees(benchmark::State& state)
{
    Allocator allocator;
    if (!Prepare(state, allocator))
        return;
    CLibraryVector<uint32_t> sizes = MakeSizes(kHandOffsPerThread);
    for (auto _ : state)
    {
        PointerRing ring;
        CLibraryThread worker([&] { AllocateInto(ring, allocator, sizes, 1); });
        FreeFrom(ring, allocator, sizes.size());
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kHandOffsPerThread);
}
BENCHMARK_TEMPLATE(BM_WorkerAllocatesMainFrees, Labelled)->UseRealTime();
BENCHMARK_TEMPLATE(BM_WorkerAllocatesMainFrees, Glibc)->UseRealTime();
} // namespace

VELTO_BENCHMARK_PAIR("BM_MixedPairs<Labelled>", "BM_MixedPairs<Glibc>");
VELTO_BENCHMARK_PAIR("BM_MixedPairs<Labelled>", "BM_MixedPairs<Mimalloc>", "ratio_mimalloc");
VELTO_BENCHMARK_PAIR("BM_MixedPairs<DefaultHeapAlone>", "BM_MixedPairs<Glibc>");
VELTO_BENCHMARK_PAIR("BM_LifoScopes<TempAlloc>", "BM_LifoScopes<Glibc>");
VELTO_BENCHMARK_PAIR("BM_AllocateHereFreeThere<TempJobAlloc>", "BM_AllocateHereFreeThere<Mimalloc>");
VELTO_BENCHMARK_PAIR("BM_WorkerAllocatesMainFrees<Labelled>", "BM_WorkerAllocatesMainFrees<Glibc>");
