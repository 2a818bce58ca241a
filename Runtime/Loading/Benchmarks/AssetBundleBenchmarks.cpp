// The asset bundle's indexes and lookups, the registry's lock and the preload collection, each beside
// standard containers over malloc doing the same work:
//   BuildLookupIndexes over 1 k and 10 k entries, beside filling two std::multimaps of the short names
//   and two std::unordered_maps of the ids: at most 1.5 times its time, and 10 k at most 14 times 1 k;
//   FindAssetsByName over 10 k names, beside a lowered std::string and std::multimap::equal_range: at
//   most 1.2 times its time;
//   the uncontended lock beside std::shared_mutex: at least as fast; 4 readers and 1 writer: reported,
//   every thread making progress;
//   CollectAndSortPreloadObjects over a chain of three bundles of 10 k ids, beside a std::set closure
//   and std::sort: at most 1.5 times its time.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using RefString = std::basic_string<char, std::char_traits<char>, MallocAllocator<char>>;
struct RefInfo
{
    int32_t preloadIndex;
    int32_t preloadSize;
    InstanceID asset;
};
using RefMultimap =
    std::multimap<RefString, RefInfo, std::less<RefString>, MallocAllocator<std::pair<const RefString, RefInfo>>>;
template <class Value>
using RefIdMap = std::unordered_map<InstanceID, Value, std::hash<InstanceID>, std::equal_to<InstanceID>,
                                    MallocAllocator<std::pair<const InstanceID, Value>>>;
using RefIdSet = std::set<InstanceID, std::less<InstanceID>, MallocAllocator<InstanceID>>;
using RefIdVector = std::vector<InstanceID, MallocAllocator<InstanceID>>;

void SetUpObjectSystem()
{
    SetUpPlayerMemoryForBenchmarks();
    [[maybe_unused]] static const bool ready = []
    {
        StartObjectLibrariesForBenchmarks();
        SetupLoadingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        CreateAssetBundleManager();
        return true;
    }();
}

AssetBundle* MakeBundle()
{
    SetUpObjectSystem();
    return static_cast<AssetBundle*>(
        Object::Produce(GetCoreClassType("AssetBundle"), 0, kLabelBaseObject, kCreateDefault));
}

std::string NameOf(int32_t i)
{
    return "assets/folder" + std::to_string(i % 97) + "/item" + std::to_string(i) + ".prefab";
}

AssetBundle* BundleOfSize(int32_t count)
{
    static std::map<int32_t, AssetBundle*> bundles;
    AssetBundle*& bundle = bundles[count];
    if (bundle == nullptr)
    {
        bundle = MakeBundle();
        for (int32_t i = 0; i < count; ++i)
            bundle->m_Container.emplace(EngineString(NameOf(i).c_str()),
                                        AssetInfo{0, 0, PPtr<Object>::FromInstanceID(1000 + 2 * i)});
        bundle->BuildLookupIndexes();
    }
    return bundle;
}

void BuildLookupIndexes(benchmark::State& state)
{
    AssetBundle* bundle = BundleOfSize(int32_t(state.range(0)));
    for (auto _ : state)
    {
        bundle->BuildLookupIndexes();
        benchmark::ClobberMemory();
    }
}

void ReferenceFillMultimapsAndMaps(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    RefMultimap container;
    for (int32_t i = 0; i < state.range(0); ++i)
        container.emplace(RefString(NameOf(i).c_str()), RefInfo{0, 0, 1000 + 2 * i});
    for (auto _ : state)
    {
        RefMultimap withoutExtension;
        RefMultimap fileNames;
        RefIdMap<const RefInfo*> byID;
        RefIdMap<const void*> types;
        for (const auto& entry : container)
        {
            size_t slash = entry.first.rfind('/');
            RefString file = slash == RefString::npos ? entry.first : entry.first.substr(slash + 1);
            size_t dot = file.rfind('.');
            withoutExtension.emplace(dot == RefString::npos ? file : file.substr(0, dot), entry.second);
            fileNames.emplace(std::move(file), entry.second);
            if (byID.emplace(entry.second.asset, &entry.second).second)
                types.emplace(entry.second.asset, nullptr);
        }
        benchmark::DoNotOptimize(types.size());
    }
}

std::vector<EngineString> Queries(int32_t count)
{
    std::vector<EngineString> queries;
    for (int32_t i = 0; i < 256; ++i)
    {
        std::string name = NameOf((i * 7919) % count);
        name[0] = 'A';
        queries.emplace_back(name.c_str());
    }
    return queries;
}

constexpr int32_t kNameCount = 10000;

void FindAssetsByName(benchmark::State& state)
{
    AssetBundle* bundle = BundleOfSize(kNameCount);
    std::vector<EngineString> queries = Queries(kNameCount);
    uint32_t next = 0;
    for (auto _ : state)
    {
        AssetBundle::AssetRange range = bundle->FindAssetsByName(queries[next++ & 255]);
        benchmark::DoNotOptimize(range.first);
    }
}

void ReferenceLoweredEqualRange(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    RefMultimap container;
    for (int32_t i = 0; i < kNameCount; ++i)
        container.emplace(RefString(NameOf(i).c_str()), RefInfo{0, 0, i});
    std::vector<EngineString> queries = Queries(kNameCount);
    uint32_t next = 0;
    for (auto _ : state)
    {
        const EngineString& query = queries[next++ & 255];
        RefString lowered(query.c_str(), query.size());
        for (char& c : lowered)
            c = c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        auto range = container.equal_range(lowered);
        benchmark::DoNotOptimize(range.first);
    }
}

void UncontendedReadWriteLock(benchmark::State& state)
{
    ReadWriteLock lock;
    for (auto _ : state)
    {
        lock.ReadLock();
        lock.ReadUnlock();
        lock.WriteLock();
        lock.WriteUnlock();
    }
}

void ReferenceUncontendedSharedMutex(benchmark::State& state)
{
    std::shared_mutex mutex;
    for (auto _ : state)
    {
        mutex.lock_shared();
        mutex.unlock_shared();
        mutex.lock();
        mutex.unlock();
    }
}

// Thread 0 writes, the others read; each thread's rate is reported.
template <class Lock, void (*Read)(Lock&), void (*ReadDone)(Lock&), void (*Write)(Lock&), void (*WriteDone)(Lock&)>
void ReadersAndOneWriter(benchmark::State& state)
{
    static Lock lock;
    static int64_t shared = 0;
    int64_t local = 0;
    for (auto _ : state)
    {
        if (state.thread_index() == 0)
        {
            Write(lock);
            ++shared;
            WriteDone(lock);
        }
        else
        {
            Read(lock);
            local += shared;
            ReadDone(lock);
        }
    }
    benchmark::DoNotOptimize(local);
    state.counters[state.thread_index() == 0 ? "writes" : "reads"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void RwRead(ReadWriteLock& lock)
{
    lock.ReadLock();
}
void RwReadDone(ReadWriteLock& lock)
{
    lock.ReadUnlock();
}
void RwWrite(ReadWriteLock& lock)
{
    lock.WriteLock();
}
void RwWriteDone(ReadWriteLock& lock)
{
    lock.WriteUnlock();
}
void SmRead(std::shared_mutex& lock)
{
    lock.lock_shared();
}
void SmReadDone(std::shared_mutex& lock)
{
    lock.unlock_shared();
}
void SmWrite(std::shared_mutex& lock)
{
    lock.lock();
}
void SmWriteDone(std::shared_mutex& lock)
{
    lock.unlock();
}

constexpr int32_t kChainSize = 10000;

// Three bundles A -> B -> C, each asset's preload slice a third of the ids, the next bundle's asset in it.
struct PreloadChain
{
    AssetBundle* a = nullptr;
    std::vector<std::vector<InstanceID>> slices;
    std::vector<InstanceID> assets = {5000001, 5000002, 5000003};

    PreloadChain()
    {
        const char* names[3] = {"A", "B", "C"};
        AssetBundle* bundles[3];
        for (int b = 0; b < 3; ++b)
        {
            std::vector<InstanceID> slice;
            for (int32_t i = b; i < kChainSize; i += 3)
                slice.push_back(InstanceID(7 * i + 11));
            if (b < 2)
                slice.push_back(assets[b + 1]);
            slices.push_back(slice);

            AssetBundle* bundle = MakeBundle();
            bundle->m_AssetBundleName.Assign(names[b]);
            for (InstanceID id : slice)
                bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
            bundle->m_Container.emplace(EngineString(names[b]),
                                        AssetInfo{0, int32_t(slice.size()), PPtr<Object>::FromInstanceID(assets[b])});
            if (b < 2)
            {
                bundle->m_Dependencies.emplace_back();
                bundle->m_Dependencies.back().Assign(names[b + 1]);
            }
            bundle->BuildLookupIndexes();
            GetAssetBundleManager()->RegisterAssetBundle(bundle);
            bundles[b] = bundle;
        }
        a = bundles[0];
    }
};

PreloadChain& Chain()
{
    static PreloadChain* chain = [] { return SetUpObjectSystem(), new PreloadChain(); }();
    return *chain;
}

void CollectAndSortPreloadObjects(benchmark::State& state)
{
    PreloadChain& chain = Chain();
    AssetBundleManager* manager = GetAssetBundleManager();
    for (auto _ : state)
    {
        dynamic_array<InstanceID> ids(kLabelTempAlloc);
        ids.push_back(chain.assets[0]);
        manager->CollectAndSortPreloadObjects(chain.a, &chain.a->m_Dependencies, ids, false, false);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["ids"] = double(chain.slices[0].size() + chain.slices[1].size() + chain.slices[2].size() + 1);
}

void ReferenceSetClosureAndSort(benchmark::State& state)
{
    PreloadChain& chain = Chain();
    RefIdMap<const std::vector<InstanceID>*> slicesOf;
    for (int b = 0; b < 3; ++b)
        slicesOf.emplace(chain.assets[b], &chain.slices[b]);
    for (auto _ : state)
    {
        RefIdSet visited;
        RefIdVector pending;
        pending.push_back(chain.assets[0]);
        visited.insert(chain.assets[0]);
        while (!pending.empty())
        {
            InstanceID id = pending.back();
            pending.pop_back();
            auto found = slicesOf.find(id);
            if (found == slicesOf.end())
                continue;
            for (InstanceID next : *found->second)
            {
                if (visited.insert(next).second)
                    pending.push_back(next);
            }
        }
        RefIdVector result(visited.begin(), visited.end());
        std::sort(result.begin(), result.end());
        benchmark::DoNotOptimize(result.data());
    }
}

BENCHMARK(BuildLookupIndexes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceFillMultimapsAndMaps)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindAssetsByName);
BENCHMARK(ReferenceLoweredEqualRange);
BENCHMARK(UncontendedReadWriteLock);
BENCHMARK(ReferenceUncontendedSharedMutex);
BENCHMARK_TEMPLATE(ReadersAndOneWriter, ReadWriteLock, RwRead, RwReadDone, RwWrite, RwWriteDone)
    ->Threads(5)
    ->UseRealTime();
BENCHMARK_TEMPLATE(ReadersAndOneWriter, std::shared_mutex, SmRead, SmReadDone, SmWrite, SmWriteDone)
    ->Threads(5)
    ->UseRealTime();
BENCHMARK(CollectAndSortPreloadObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceSetClosureAndSort)->Unit(benchmark::kMicrosecond);
} // namespace

VELTO_BENCHMARK_PAIR("BuildLookupIndexes", "ReferenceFillMultimapsAndMaps");
VELTO_BENCHMARK_PAIR("FindAssetsByName", "ReferenceLoweredEqualRange");
VELTO_BENCHMARK_PAIR("UncontendedReadWriteLock", "ReferenceUncontendedSharedMutex");
VELTO_BENCHMARK_PAIR("CollectAndSortPreloadObjects", "ReferenceSetClosureAndSort");
VELTO_BENCHMARK_PAIR("ReadersAndOneWriter<ReadWriteLock, RwRead, RwReadDone, RwWrite, RwWriteDone>",
                     "ReadersAndOneWriter<std::shared_mutex, SmRead, SmReadDone, SmWrite, SmWriteDone>");
