// Taking and dropping one reference on an operation beside copying and resetting a std::shared_ptr,
// and copying and destroying an asset handle beside incrementing and decrementing a count in a
// std::unordered_map<int, int>. The references allocate from the C library's malloc.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/AssetReference.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
// The C++ library counts shared_ptr references without atomics, and an emulator may run atomics as plain
// operations, until the process starts its first thread. The player runs threads, so both sides are
// measured as they would run there.
void RunAsMultiThreadedProcess()
{
    [[maybe_unused]] static const bool threaded = []
    {
        std::thread([] {}).join();
        return true;
    }();
}

class IdleOperation : public AsyncOperation
{
public:
    IdleOperation() : AsyncOperation(kLabelDefault) {}
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.0f; }
};

void BM_AsyncOperationRetainRelease(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    RunAsMultiThreadedProcess();
    IdleOperation* operation = VELTO_NEW(IdleOperation, kLabelDefault)();
    for (auto _ : state)
    {
        operation->Retain();
        benchmark::ClobberMemory();
        operation->Release();
    }
    operation->Release();
}
BENCHMARK(BM_AsyncOperationRetainRelease);

void BM_SharedPtrCopyReset(benchmark::State& state)
{
    RunAsMultiThreadedProcess();
    std::shared_ptr<int> owner = std::allocate_shared<int>(MallocAllocator<int>(), 1);
    for (auto _ : state)
    {
        std::shared_ptr<int> copy = owner;
        benchmark::ClobberMemory();
        copy.reset();
    }
}
BENCHMARK(BM_SharedPtrCopyReset);

// A few hundred live ids, as many playables would hold.
constexpr int kLiveIds = 256;

void BM_AssetReferenceCopyDestroy(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    CreateAssetReferenceStorage();
    {
        std::vector<AssetReference> held;
        for (int i = 1; i <= kLiveIds; ++i)
            held.emplace_back(i * 2);
        size_t next = 0;
        for (auto _ : state)
        {
            AssetReference copy(held[next]);
            benchmark::DoNotOptimize(copy);
            next = (next + 1) % held.size();
        }
    }
    DestroyAssetReferenceStorage();
}
BENCHMARK(BM_AssetReferenceCopyDestroy);

template <typename Hash>
void BM_UnorderedMapIncrementDecrement(benchmark::State& state)
{
    std::unordered_map<int, int, Hash, std::equal_to<int>, MallocAllocator<std::pair<const int, int>>> counts;
    std::vector<int> held;
    for (int i = 1; i <= kLiveIds; ++i)
    {
        held.push_back(i * 2);
        ++counts[i * 2];
    }
    size_t next = 0;
    for (auto _ : state)
    {
        int id = held[next];
        ++counts[id];
        benchmark::ClobberMemory();
        auto found = counts.find(id);
        if (--found->second == 0)
            counts.erase(found);
        next = (next + 1) % held.size();
    }
}
BENCHMARK_TEMPLATE(BM_UnorderedMapIncrementDecrement, std::hash<int>);
// The same with the storage's hash: the identity hash of the plain map walks consecutive ids through
// consecutive buckets, which the mixing hash does not.
BENCHMARK_TEMPLATE(BM_UnorderedMapIncrementDecrement, JenkinsIntegerHash);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AsyncOperationRetainRelease", "BM_SharedPtrCopyReset");
VELTO_BENCHMARK_PAIR("BM_AssetReferenceCopyDestroy", "BM_UnorderedMapIncrementDecrement<JenkinsIntegerHash>");
VELTO_BENCHMARK_PAIR("BM_AssetReferenceCopyDestroy", "BM_UnorderedMapIncrementDecrement<std::hash<int>>",
                     "ratio_std_hash");
