// The resource manager's two hot queries beside plain standard containers over malloc:
//   CollectDependencies over a binary tree of 1 k and 10 k dependencies, beside a walk with a
//   std::vector output, a std::unordered_set of visited ids and the same sorted entry array: at most
//   1.2 times its time at both sizes;
//   FindResourcesByPath over 10 k keys, beside std::multimap::equal_range with the same lowered copy of
//   the query: at most 1.2 times its time.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Loading/Benchmarks/LoadingBenchmarkSupport.h"
#include "Runtime/Loading/LoadingSetup.h"
#include "Runtime/Loading/ResourceManager.h"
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
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
using IdVector = std::vector<InstanceID, MallocAllocator<InstanceID>>;
struct ReferenceEntry
{
    InstanceID object;
    IdVector dependencies;
};
using ReferenceEntries = std::vector<ReferenceEntry, MallocAllocator<ReferenceEntry>>;
using ReferenceSet =
    std::unordered_set<InstanceID, std::hash<InstanceID>, std::equal_to<InstanceID>, MallocAllocator<InstanceID>>;
using ReferenceMap = CLibraryMultimap<CLibraryString, InstanceID>;

// A new, empty manager in an object system set up once.
ResourceManager* MakeManager()
{
    SetUpPlayerMemoryForBenchmarks();
    [[maybe_unused]] static const bool ready = []
    {
        StartObjectLibrariesForBenchmarks();
        SetupLoadingLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        return true;
    }();
    return static_cast<ResourceManager*>(
        Object::Produce(GetCoreClassType("ResourceManager"), 0, kLabelBaseObject, kCreateDefault));
}

// Node i (1..count) needs 2i and 2i + 1 where they exist; every id but the root is a dependency once.
struct DependencyTree
{
    ResourceManager* manager = nullptr;
    ReferenceEntries reference;
    InstanceID root = 1;

    explicit DependencyTree(int32_t count)
    {
        manager = MakeManager();
        for (InstanceID i = 1; 2 * i <= count; ++i)
        {
            InstanceID children[2] = {2 * i, 2 * i + 1};
            uint32_t childCount = 2 * i + 1 <= count ? 2 : 1;
            manager->AddDependencies(i, children, childCount);
            reference.push_back({i, IdVector(children, children + childCount)});
        }
    }
};

const ReferenceEntry* FindReference(const ReferenceEntries& entries, InstanceID id)
{
    auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                  [](const ReferenceEntry& entry, InstanceID value) { return entry.object < value; });
    return found != entries.end() && found->object == id ? &*found : nullptr;
}

void ReferenceCollect(const ReferenceEntries& entries, InstanceID root, IdVector& out)
{
    ReferenceSet seen;
    std::vector<std::pair<const ReferenceEntry*, uint32_t>, MallocAllocator<std::pair<const ReferenceEntry*, uint32_t>>>
        stack;
    seen.insert(root);
    out.push_back(root);
    if (const ReferenceEntry* entry = FindReference(entries, root))
        stack.push_back({entry, 0});
    while (!stack.empty())
    {
        auto& frame = stack.back();
        if (frame.second == frame.first->dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        InstanceID id = frame.first->dependencies[frame.second++];
        if (!seen.insert(id).second)
            continue;
        out.push_back(id);
        if (const ReferenceEntry* entry = FindReference(entries, id))
            stack.push_back({entry, 0});
    }
}

void CollectDependencies(benchmark::State& state)
{
    static std::map<int64_t, DependencyTree*> trees;
    DependencyTree*& tree = trees[state.range(0)];
    // Each size gets a manager of its own, kept for the process.
    if (tree == nullptr)
        tree = new DependencyTree(int32_t(state.range(0)));
    for (auto _ : state)
    {
        dynamic_array<InstanceID> ids(kLabelTempAlloc);
        tree->manager->CollectDependencies(tree->root, ids);
        benchmark::DoNotOptimize(ids.data());
    }
}

void ReferenceCollectDependencies(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    ReferenceEntries entries;
    int32_t count = int32_t(state.range(0));
    for (InstanceID i = 1; 2 * i <= count; ++i)
    {
        InstanceID children[2] = {2 * i, 2 * i + 1};
        entries.push_back({i, IdVector(children, children + (2 * i + 1 <= count ? 2 : 1))});
    }
    for (auto _ : state)
    {
        IdVector out;
        ReferenceCollect(entries, 1, out);
        benchmark::DoNotOptimize(out.data());
    }
}

constexpr int32_t kKeyCount = 10000;

std::string KeyOf(int32_t i)
{
    return "assets/folder" + std::to_string(i % 97) + "/item" + std::to_string(i);
}

void FindResourcesByPath(benchmark::State& state)
{
    static ResourceManager* manager = []
    {
        ResourceManager* made = MakeManager();
        for (int32_t i = 0; i < kKeyCount; ++i)
            made->AddResource(EngineString(KeyOf(i).c_str()), i + 1);
        return made;
    }();
    std::vector<EngineString> queries;
    for (int32_t i = 0; i < 256; ++i)
    {
        std::string key = KeyOf((i * 7919) % kKeyCount);
        key[0] = 'A';
        queries.emplace_back(key.c_str());
    }
    uint32_t next = 0;
    for (auto _ : state)
    {
        ResourceManager::Range range = manager->FindResourcesByPath(queries[next++ & 255]);
        benchmark::DoNotOptimize(range.first);
    }
}

void ReferenceMultimapEqualRange(benchmark::State& state)
{
    SetUpPlayerMemoryForBenchmarks();
    ReferenceMap map;
    for (int32_t i = 0; i < kKeyCount; ++i)
        map.emplace(CLibraryString(KeyOf(i).c_str()), i + 1);
    CLibraryVector<CLibraryString> queries;
    for (int32_t i = 0; i < 256; ++i)
    {
        std::string key = KeyOf((i * 7919) % kKeyCount);
        key[0] = 'A';
        queries.emplace_back(key.c_str());
    }
    uint32_t next = 0;
    for (auto _ : state)
    {
        const CLibraryString& query = queries[next++ & 255];
        char lowered[256];
        for (size_t i = 0; i < query.size(); ++i)
            lowered[i] = query[i] >= 'A' && query[i] <= 'Z' ? char(query[i] - 'A' + 'a') : query[i];
        auto range = map.equal_range(CLibraryString(lowered, query.size()));
        benchmark::DoNotOptimize(range.first);
    }
}

BENCHMARK(CollectDependencies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceCollectDependencies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindResourcesByPath);
BENCHMARK(ReferenceMultimapEqualRange);
} // namespace

VELTO_BENCHMARK_PAIR("CollectDependencies", "ReferenceCollectDependencies");
VELTO_BENCHMARK_PAIR("FindResourcesByPath", "ReferenceMultimapEqualRange");
