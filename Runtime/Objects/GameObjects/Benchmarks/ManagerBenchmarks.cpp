// Name lookups of the tag manager beside std::map<std::string, int>::find over the same names (on the C
// library's heap, outside the engine's allocators), and a slot getter beside a plain global pointer
// read. Each lookup benchmark reports the bytes the engine allocated for its lookups.
// Delayed-call passes: one over 10,000 calls of which none is due beside a scan of all of them, and one
// running 1,000 due single calls beside a std::multimap (C library heap) erase-and-call loop that looks
// each call's object up by id as the pass does.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
using ReferenceMap = CLibraryMap<CLibraryString, int>;

// 30 project names of the kind games use, short and long, some sharing prefixes.
const char* const kProjectNames[] = {
    "Enemy",          "EnemyBoss",   "EnemySpawn",  "Pickup",        "PickupHealth", "PickupAmmo",
    "Door",           "DoorLocked",  "Checkpoint",  "Water",         "Ladder",       "Platform",
    "MovingPlatform", "Trigger",     "Projectile",  "PlayerBullet",  "EnemyBullet",  "Collectible",
    "Breakable",      "Interactive", "Vehicle",     "NPC",           "Shopkeeper",   "Boss",
    "Hazard",         "Spikes",      "Finish Line", "Respawn Point", "CameraBounds", "Minimap Icon",
};
constexpr int kNameCount = 30;

struct World
{
    TagManager* manager = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
    // The object every delayed call belongs to: looked up, never loaded.
    Object* callTarget = nullptr;
    std::vector<EngineString> tagNames;
    std::vector<EngineString> layerNames;
    ReferenceMap tagReference;
    ReferenceMap layerReference;
};

World& GetWorld()
{
    static World* world = []
    {
        RecordMainThreadId();
        InitializeMainThreadMemory();
        CreateClassRegistry();
        InitializeObjectMap();
        CreateEventManager();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        InitializeManagerTable();

        auto* made = new World;
        made->manager =
            static_cast<TagManager*>(Object::Produce(&TagManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        SetManagerInTable(kTagManagerSlot, made->manager);
        made->delayedCalls = static_cast<DelayedCallManager*>(
            Object::Produce(&DelayedCallManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        SetManagerInTable(kDelayedCallManagerSlot, made->delayedCalls);
        made->callTarget = made->manager;
        // The reference maps take the names in the manager's order (built-in names first), so that both
        // trees have the same shape.
        for (const char* builtin :
             {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "GameController", "Player"})
            made->tagReference.emplace(builtin, made->manager->TagNumberFromName(builtin));
        for (const char* builtin : {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI"})
            made->layerReference.emplace(builtin, made->manager->LayerNumberFromName(builtin));
        for (int i = 0; i < kNameCount; ++i)
        {
            EngineString name(kProjectNames[i]);
            made->manager->RegisterDefaultTag(TagManager::kFirstUserTag + uint32_t(i), name);
            made->tagNames.push_back(name);
            made->tagReference.emplace(kProjectNames[i], int(TagManager::kFirstUserTag) + i);
            // The 24 project layers take the first names; all 30 are looked up.
            if (i < 24)
            {
                made->manager->RegisterDefaultLayer(TagManager::kFirstUserLayer + uint32_t(i), name);
                made->layerReference.emplace(kProjectNames[i], int(TagManager::kFirstUserLayer) + i);
            }
            made->layerNames.push_back(name);
        }
        return made;
    }();
    return *world;
}

template <typename Lookup>
int LookUpAll(Lookup& lookup)
{
    int sum = 0;
    for (int i = 0; i < kNameCount; ++i)
        sum += lookup(i);
    return sum;
}

// Also reports what the engine's allocators handed out during 1000 passes outside the timed loop (the
// timing framework allocates around its own loop).
template <typename Lookup>
void RunLookups(benchmark::State& state, Lookup lookup)
{
    uint32_t before = GetAllocationManager().GetTotalAllocatedMemory();
    int checksum = 0;
    for (int pass = 0; pass < 1000; ++pass)
        checksum += LookUpAll(lookup);
    state.counters["engine_bytes_per_30k_lookups"] = double(GetAllocationManager().GetTotalAllocatedMemory() - before);
    benchmark::DoNotOptimize(checksum);
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpAll(lookup));
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

void BM_TagNumberFromName(benchmark::State& state)
{
    World& world = GetWorld();
    RunLookups(state, [&](int i) { return world.manager->TagNumberFromName(world.tagNames[i]); });
}
BENCHMARK(BM_TagNumberFromName);

void BM_TagNumberStdMapFind(benchmark::State& state)
{
    World& world = GetWorld();
    CLibraryVector<CLibraryString> names(kProjectNames, kProjectNames + kNameCount);
    RunLookups(state,
               [&](int i)
               {
                   ReferenceMap::const_iterator found = world.tagReference.find(names[i]);
                   return found != world.tagReference.end() ? found->second : -1;
               });
}
BENCHMARK(BM_TagNumberStdMapFind);

void BM_LayerNumberFromName(benchmark::State& state)
{
    World& world = GetWorld();
    RunLookups(state, [&](int i) { return world.manager->LayerNumberFromName(world.layerNames[i]); });
}
BENCHMARK(BM_LayerNumberFromName);

void BM_LayerNumberStdMapFind(benchmark::State& state)
{
    World& world = GetWorld();
    CLibraryVector<CLibraryString> names(kProjectNames, kProjectNames + kNameCount);
    RunLookups(state,
               [&](int i)
               {
                   ReferenceMap::const_iterator found = world.layerReference.find(names[i]);
                   return found != world.layerReference.end() ? found->second : -1;
               });
}
BENCHMARK(BM_LayerNumberStdMapFind);

TagManager* g_PlainPointer = nullptr;

void BM_GetTagManager(benchmark::State& state)
{
    GetWorld();
    for (auto _ : state)
    {
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(GetTagManager());
    }
}
BENCHMARK(BM_GetTagManager);

void BM_GlobalPointerRead(benchmark::State& state)
{
    g_PlainPointer = GetWorld().manager;
    for (auto _ : state)
    {
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(g_PlainPointer);
    }
}
BENCHMARK(BM_GlobalPointerRead);
// ---- Delayed calls ----
// Without a time source every call is due at its delay, the current time being 0.

int32_t CountCall(Object*, void* userData)
{
    ++*static_cast<int32_t*>(userData);
    return 0;
}

constexpr int kWaitingCalls = 10000;
constexpr int kDueCalls = 1000;

void QueueWaitingCalls(World& world, int32_t& counter)
{
    for (int i = 0; i < kWaitingCalls; ++i)
        DelayedCallManager::QueueDelayedCall(CountCall, world.callTarget->GetInstanceID(), 1.0f + float(i), &counter,
                                             0.0f, nullptr, kRunDynamicFrameRate);
}

void ClearCalls(World& world)
{
    world.delayedCalls->CancelDelayedCalls(world.callTarget->GetInstanceID(), CountCall, nullptr, nullptr);
}

void BM_DelayedCallPassNoneDue(benchmark::State& state)
{
    World& world = GetWorld();
    int32_t counter = 0;
    QueueWaitingCalls(world, counter);
    for (auto _ : state)
        world.delayedCalls->Update(kRunDynamicFrameRate);
    benchmark::DoNotOptimize(counter);
    ClearCalls(world);
}
BENCHMARK(BM_DelayedCallPassNoneDue);

// What a pass without an ordered queue would do: look at every call.
void BM_DelayedCallScanAllNoneDue(benchmark::State& state)
{
    World& world = GetWorld();
    int32_t counter = 0;
    QueueWaitingCalls(world, counter);
    const double now = 0.0;
    for (auto _ : state)
    {
        int32_t due = 0;
        for (const DelayedCallManager::Queue::value_type& entry : world.delayedCalls->GetQueue())
            due += entry.first <= now && (entry.second.mode & kRunDynamicFrameRate) != 0;
        benchmark::DoNotOptimize(due);
    }
    ClearCalls(world);
}
BENCHMARK(BM_DelayedCallScanAllNoneDue);

void BM_DelayedCallPassRunsDueCalls(benchmark::State& state)
{
    World& world = GetWorld();
    int32_t counter = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kDueCalls; ++i)
            DelayedCallManager::QueueDelayedCall(CountCall, world.callTarget->GetInstanceID(), -float(i % 7), &counter,
                                                 0.0f, nullptr, kRunDynamicFrameRate);
        state.ResumeTiming();
        world.delayedCalls->Update(kRunDynamicFrameRate);
    }
    if (counter != int32_t(state.iterations()) * kDueCalls)
        state.SkipWithError("not every due call ran");
    state.SetItemsProcessed(state.iterations() * kDueCalls);
}
BENCHMARK(BM_DelayedCallPassRunsDueCalls);

struct ReferenceCall
{
    int32_t (*callback)(Object*, void*);
    void* userData;
    InstanceID object;
    uint32_t mode;
};
using ReferenceQueue =
    std::multimap<double, ReferenceCall, std::less<double>, CLibraryAllocator<std::pair<const double, ReferenceCall>>>;

void BM_StdMultimapEraseAndCall(benchmark::State& state)
{
    World& world = GetWorld();
    int32_t counter = 0;
    ReferenceQueue queue;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kDueCalls; ++i)
            queue.insert(ReferenceQueue::value_type(
                -double(i % 7), {CountCall, &counter, world.callTarget->GetInstanceID(), kRunDynamicFrameRate}));
        state.ResumeTiming();
        while (!queue.empty() && queue.begin()->first <= 0.0)
        {
            ReferenceCall call = queue.begin()->second;
            queue.erase(queue.begin());
            if ((call.mode & kRunDynamicFrameRate) == 0)
                continue;
            if (Object* object = IdToObject(call.object, false))
                call.callback(object, call.userData);
        }
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * kDueCalls);
}
BENCHMARK(BM_StdMultimapEraseAndCall);
} // namespace

VELTO_BENCHMARK_PAIR("BM_TagNumberFromName", "BM_TagNumberStdMapFind");
VELTO_BENCHMARK_PAIR("BM_LayerNumberFromName", "BM_LayerNumberStdMapFind");
VELTO_BENCHMARK_PAIR("BM_GetTagManager", "BM_GlobalPointerRead");
VELTO_BENCHMARK_PAIR("BM_DelayedCallPassNoneDue", "BM_DelayedCallScanAllNoneDue");
VELTO_BENCHMARK_PAIR("BM_DelayedCallPassRunsDueCalls", "BM_StdMultimapEraseAndCall");
