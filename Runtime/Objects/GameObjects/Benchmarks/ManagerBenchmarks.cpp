// Name lookups of the tag manager beside std::map<std::string, int>::find over the same names (on the C
// library's heap, outside the engine's allocators), and a slot getter beside a plain global pointer
// read. Each lookup benchmark reports the bytes the engine allocated for its lookups.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Serialization/SerializationSetup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
template <typename T>
struct CLibraryAllocator
{
    using value_type = T;
    CLibraryAllocator() = default;
    template <typename U>
    CLibraryAllocator(const CLibraryAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(std::malloc(count * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const CLibraryAllocator<U>&) const
    {
        return true;
    }
};
using ReferenceMap =
    std::map<std::string, int, std::less<std::string>, CLibraryAllocator<std::pair<const std::string, int>>>;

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
    std::vector<std::string> names(kProjectNames, kProjectNames + kNameCount);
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
    std::vector<std::string> names(kProjectNames, kProjectNames + kNameCount);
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
} // namespace
