// Scene lookup by bare name over 1,000 scenes (the match last) beside a strcasecmp loop over names
// worked out beforehand (target: at most 2x), and deleting 100,000 objects by id in batches beside
// DeleteObjectNow one by one (target: at least as fast). Ratios are read between the rows of one run.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ObjectBatchDeletion.h"
#include "Runtime/Player/PlayerSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
constexpr int kSceneCount = 1000;
constexpr int kObjectCount = 100000;

class BenchObject : public Object
{
public:
    BenchObject(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

struct Setup
{
    Setup()
    {
        SetUpPlayerMemoryForBenchmarks();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupGameObjectsLibrary();
        SetupPlayerLibrary();
        SetModuleClassRegistration(
            []
            {
                ClassRegistry::RegisterType(MakeTypeRegistration(BenchObject::s_Type, &Object::s_Type, "BenchObject",
                                                                 9200, DefaultObjectFactory<BenchObject>,
                                                                 sizeof(BenchObject)));
            });
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
    }
};

void EnsureSetup()
{
    static Setup setup;
}

BuildSettings* MakeSettingsWithScenes()
{
    EnsureSetup();
    static BuildSettings* settings = []
    {
        auto* made =
            static_cast<BuildSettings*>(Object::Produce(&BuildSettings::s_Type, 0, kLabelBaseObject, kCreateDefault));
        for (int i = 0; i < kSceneCount; ++i)
            made->scenes.push_back(FormatString("Assets/Scenes/Level%04d.velto", i));
        return made;
    }();
    return settings;
}

void BM_FindSceneIndexByBareName(benchmark::State& state)
{
    BuildSettings* settings = MakeSettingsWithScenes();
    EngineString reference = FormatString("level%04d", kSceneCount - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings->FindSceneIndex(reference));
}
BENCHMARK(BM_FindSceneIndexByBareName);

void BM_StrcasecmpOverPrecomputedNames(benchmark::State& state)
{
    std::vector<char*, MallocAllocator<char*>> names;
    for (int i = 0; i < kSceneCount; ++i)
    {
        char* name = static_cast<char*>(std::malloc(16));
        std::snprintf(name, 16, "Level%04d", i);
        names.push_back(name);
    }
    char reference[16];
    std::snprintf(reference, sizeof reference, "level%04d", kSceneCount - 1);
    for (auto _ : state)
    {
        int found = -1;
        for (int i = 0; i < kSceneCount; ++i)
        {
            if (strcasecmp(names[i], reference) == 0)
            {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    for (char* name : names)
        std::free(name);
}
BENCHMARK(BM_StrcasecmpOverPrecomputedNames);

std::vector<InstanceID, MallocAllocator<InstanceID>> MakeObjects()
{
    std::vector<InstanceID, MallocAllocator<InstanceID>> ids;
    ids.reserve(kObjectCount);
    for (int i = 0; i < kObjectCount; ++i)
        ids.push_back(Object::Produce(&BenchObject::s_Type, 0, kLabelBaseObject, kCreateDefault)->GetInstanceID());
    return ids;
}

void BM_DeleteObjectsInBatches(benchmark::State& state)
{
    EnsureSetup();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto ids = MakeObjects();
        state.ResumeTiming();
        DeleteObjectsInBatches(ids.data(), uint32_t(ids.size()));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_DeleteObjectsInBatches)->Unit(benchmark::kMillisecond);

void BM_DeleteObjectNowOneByOne(benchmark::State& state)
{
    EnsureSetup();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto ids = MakeObjects();
        state.ResumeTiming();
        for (InstanceID id : ids)
            DeleteObjectNow(GetInstanceIdMap().Find(id));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_DeleteObjectNowOneByOne)->Unit(benchmark::kMillisecond);
} // namespace

VELTO_BENCHMARK_PAIR("BM_FindSceneIndexByBareName", "BM_StrcasecmpOverPrecomputedNames");
VELTO_BENCHMARK_PAIR("BM_DeleteObjectsInBatches", "BM_DeleteObjectNowOneByOne");
