// Filling an awake queue with 100 k loaded objects of mixed classes and sorting its buckets for the
// load pass, beside a plain std::sort of the same instance ids: the classification and the 16 buckets
// should cost at most as much again as the sort itself. Arguments: reserve up front (the loading
// path reserves every bucket for all objects), sort.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kObjectCount = 100000;

class StubObject : public Object
{
public:
    explicit StubObject(const TypeRecord* type) : Object(kLabelBaseObject), m_Type(type) {}
    const TypeRecord* GetType() const override { return m_Type; }

private:
    const TypeRecord* m_Type;
};

// Objects as a scene file holds them: game objects, transforms, renderers, scripts and assets, with
// instance ids in no particular order.
struct LoadedObjects
{
    std::vector<std::unique_ptr<StubObject>> objects;
    std::vector<InstanceID> ids;

    LoadedObjects()
    {
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        const char* classes[] = {"GameObject", "Transform", "MeshRenderer", "MeshFilter", "MonoBehaviour",
                                 "Mesh",       "Material",  "Texture2D",    "GameObject", "Transform"};
        for (InstanceID i = 0; i < InstanceID(kObjectCount); ++i)
            ids.push_back(2 * (i + 1));
        std::mt19937 random(17);
        std::shuffle(ids.begin(), ids.end(), random);
        objects.reserve(kObjectCount);
        for (uint32_t i = 0; i < kObjectCount; ++i)
        {
            objects.push_back(std::make_unique<StubObject>(FindTypeByName(classes[i % 10])));
            objects.back()->SetInstanceID(ids[i]);
        }
    }
};

LoadedObjects& Objects()
{
    static LoadedObjects loaded;
    return loaded;
}

void BM_AwakeQueueAddAndLoadSort(benchmark::State& state)
{
    LoadedObjects& loaded = Objects();
    for (auto _ : state)
    {
        AwakeQueue queue(kLabelTempAlloc);
        if (state.range(0) != 0)
            queue.Reserve(kObjectCount);
        for (const std::unique_ptr<StubObject>& object : loaded.objects)
            queue.Add(*object);
        if (state.range(1) != 0)
            for (int32_t i = 0; i < kAwakeBucketCount; ++i)
                queue.SortByInstanceID(i);
        benchmark::DoNotOptimize(queue.GetBucket(kScriptAwakeBucket));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_AwakeQueueAddAndLoadSort)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

void BM_StdSortOfInstanceIDs(benchmark::State& state)
{
    LoadedObjects& loaded = Objects();
    CLibraryVector<InstanceID> ids;
    for (auto _ : state)
    {
        ids.assign(loaded.ids.begin(), loaded.ids.end());
        std::sort(ids.begin(), ids.end());
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_StdSortOfInstanceIDs)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_AwakeQueueAddAndLoadSort/0/1", "BM_StdSortOfInstanceIDs");
VELTO_BENCHMARK_PAIR("BM_AwakeQueueAddAndLoadSort/1/1", "BM_StdSortOfInstanceIDs");
VELTO_BENCHMARK_PAIR("BM_AwakeQueueAddAndLoadSort/0/0", "BM_StdSortOfInstanceIDs");
