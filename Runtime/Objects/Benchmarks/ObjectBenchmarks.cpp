// The object model's hot paths beside the standard containers and language features they replace:
// pointer dereference, type tests, type lookups, and producing and deleting objects.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/BenchmarkSupport/BenchmarkPairs.h"
#include "Tests/Support/CLibraryAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

namespace
{
// Object <- Level1 <- Level2 <- Level3, four levels deep, plus a sibling branch.
class Level1 : public Object
{
public:
    Level1(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
class Level2 : public Level1
{
public:
    Level2(MemoryLabel label, CreationMode mode) : Level1(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
class Level3 : public Level2
{
public:
    Level3(MemoryLabel label, CreationMode mode) : Level2(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};
class Sibling : public Level1
{
public:
    Sibling(MemoryLabel label, CreationMode mode) : Level1(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
};

constexpr int kLiveObjects = 100000;
constexpr int kLookups = 4096;
constexpr int kFillerClasses = 200;

TypeRecord s_Filler[kFillerClasses];
char s_FillerNames[kFillerClasses][24];

void Register(TypeRecord& type, const TypeRecord* base, const char* name, int32_t id, ObjectFactory factory,
              int32_t size)
{
    ClassRegistry::RegisterType(MakeTypeRegistration(type, base, name, id, factory, size));
}

struct World
{
    CLibraryVector<Object*> objects;
    CLibraryVector<InstanceID> randomIds;
    CLibraryUnorderedMap<int32_t, Object*> byId;
    CLibraryVector<Object*> byIndex; // index (-id - 12) / 2: the floor of any lookup
};

World& GetWorld()
{
    static World* world = nullptr;
    if (world != nullptr)
        return *world;
    SetUpPlayerMemoryForBenchmarks();
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    Register(Level1::s_Type, &Object::s_Type, "Level1", 1001, DefaultObjectFactory<Level1>, sizeof(Level1));
    Register(Level2::s_Type, &Level1::s_Type, "Level2", 1002, DefaultObjectFactory<Level2>, sizeof(Level2));
    Register(Level3::s_Type, &Level2::s_Type, "Level3", 1003, DefaultObjectFactory<Level3>, sizeof(Level3));
    Register(Sibling::s_Type, &Level1::s_Type, "Sibling", 1004, DefaultObjectFactory<Sibling>, sizeof(Sibling));
    for (int i = 0; i < kFillerClasses; ++i)
    {
        std::snprintf(s_FillerNames[i], sizeof(s_FillerNames[i]), "FillerClass%d", i);
        Register(s_Filler[i], &Object::s_Type, s_FillerNames[i], 2000 + i * 7, nullptr, 32);
    }
    ClassRegistry::BuildRuntimeTypeIndices();

    world = new World;
    InstanceID firstId = 0;
    for (int i = 0; i < kLiveObjects; ++i)
    {
        const TypeRecord* type = i % 2 == 0 ? &Level3::s_Type : &Sibling::s_Type;
        Object* object = Object::Produce(type, 0, kLabelBaseObject, kCreateDefault);
        if (i == 0)
            firstId = object->GetInstanceID();
        world->objects.push_back(object);
        world->byId.emplace(object->GetInstanceID(), object);
    }
    world->byIndex.resize(kLiveObjects);
    for (Object* object : world->objects)
        world->byIndex[(firstId - object->GetInstanceID()) / 2] = object;
    std::mt19937 random(12345);
    for (int i = 0; i < kLookups; ++i)
        world->randomIds.push_back(world->objects[random() % kLiveObjects]->GetInstanceID());
    return *world;
}

void BM_PPtrDereference(benchmark::State& state)
{
    World& world = GetWorld();
    CLibraryVector<PPtr<Object>> pointers;
    for (InstanceID id : world.randomIds)
        pointers.push_back(PPtr<Object>::FromInstanceID(id));
    for (auto _ : state)
    {
        for (const PPtr<Object>& pointer : pointers)
            benchmark::DoNotOptimize(pointer.Get());
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PPtrDereference);

void BM_UnorderedMapFind(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (InstanceID id : world.randomIds)
        {
            auto found = world.byId.find(id);
            benchmark::DoNotOptimize(found != world.byId.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapFind);

void BM_PlainArrayIndex(benchmark::State& state)
{
    World& world = GetWorld();
    InstanceID firstId = world.objects[0]->GetInstanceID();
    for (auto _ : state)
    {
        for (InstanceID id : world.randomIds)
            benchmark::DoNotOptimize(world.byIndex[(firstId - id) / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_PlainArrayIndex);

CLibraryVector<Object*> MixedObjects()
{
    World& world = GetWorld();
    CLibraryVector<Object*> mixed;
    for (int i = 0; i < kLookups; ++i)
        mixed.push_back(world.objects[(i * 7919) % kLiveObjects]);
    return mixed;
}

void BM_IsDerivedFrom(benchmark::State& state)
{
    CLibraryVector<Object*> mixed = MixedObjects();
    const TypeRecord& level2 = Level2::s_Type;
    for (auto _ : state)
    {
        int matches = 0;
        for (Object* object : mixed)
            matches += object->IsDerivedFrom(level2) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_IsDerivedFrom);

void BM_DynamicCast(benchmark::State& state)
{
    CLibraryVector<Object*> mixed = MixedObjects();
    for (auto _ : state)
    {
        int matches = 0;
        for (Object* object : mixed)
            matches += dynamic_cast<Level2*>(object) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DynamicCast);

CLibraryVector<int32_t> TypeIds()
{
    CLibraryVector<int32_t> ids;
    for (int i = 0; i < kLookups; ++i)
        ids.push_back(2000 + (i * 31 % kFillerClasses) * 7);
    return ids;
}

void BM_FindTypeByPersistentId(benchmark::State& state)
{
    GetWorld();
    CLibraryVector<int32_t> ids = TypeIds();
    for (auto _ : state)
    {
        for (int32_t id : ids)
            benchmark::DoNotOptimize(FindTypeByPersistentId(id));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindTypeByPersistentId);

void BM_UnorderedMapTypeById(benchmark::State& state)
{
    GetWorld();
    CLibraryUnorderedMap<int32_t, const TypeRecord*> table;
    for (int i = 0; i < kFillerClasses; ++i)
        table.emplace(s_Filler[i].persistentTypeID, &s_Filler[i]);
    CLibraryVector<int32_t> ids = TypeIds();
    for (auto _ : state)
    {
        for (int32_t id : ids)
        {
            auto found = table.find(id);
            benchmark::DoNotOptimize(found != table.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapTypeById);

CLibraryVector<const char*> TypeNames()
{
    CLibraryVector<const char*> names;
    for (int i = 0; i < kLookups; ++i)
        names.push_back(s_FillerNames[i * 31 % kFillerClasses]);
    return names;
}

void BM_FindTypeByName(benchmark::State& state)
{
    GetWorld();
    CLibraryVector<const char*> names = TypeNames();
    for (auto _ : state)
    {
        for (const char* name : names)
            benchmark::DoNotOptimize(FindTypeByName(name));
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindTypeByName);

void BM_UnorderedMapTypeByName(benchmark::State& state)
{
    GetWorld();
    CLibraryUnorderedMap<std::string_view, const TypeRecord*> table;
    for (int i = 0; i < kFillerClasses; ++i)
        table.emplace(s_Filler[i].name, &s_Filler[i]);
    CLibraryVector<const char*> names = TypeNames();
    for (auto _ : state)
    {
        for (const char* name : names)
        {
            auto found = table.find(std::string_view(name));
            benchmark::DoNotOptimize(found != table.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapTypeByName);

constexpr int kBatch = 256;

void BM_ProduceAndDeleteObjectNow(benchmark::State& state)
{
    GetWorld();
    Object* batch[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            batch[i] = Object::Produce(&Level3::s_Type, 0, kLabelBaseObject, kCreateDefault);
        for (int i = 0; i < kBatch; ++i)
            DeleteObjectNow(batch[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ProduceAndDeleteObjectNow);

void BM_NewDeleteWithUnorderedMap(benchmark::State& state)
{
    World& world = GetWorld();
    Level3* batch[kBatch];
    int32_t nextId = -2000000;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            batch[i] = new (std::malloc(sizeof(Level3))) Level3(kLabelBaseObject, kCreateDefault);
            batch[i]->SetInstanceID(nextId -= 2);
            world.byId.emplace(batch[i]->GetInstanceID(), batch[i]);
        }
        for (int i = 0; i < kBatch; ++i)
        {
            world.byId.erase(batch[i]->GetInstanceID());
            batch[i]->~Level3();
            std::free(batch[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NewDeleteWithUnorderedMap);

void BM_EventAddInvokeRemove(benchmark::State& state)
{
    World& world = GetWorld();
    Object* object = world.objects[0];
    int calls = 0;
    EventCallback count = [](void* userData, Object*, int32_t) { ++*static_cast<int*>(userData); };
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
            object->AddEvent(count, &calls);
        object->InvokeEvent(kBecameVisibleEvent);
        for (int i = 0; i < 8; ++i)
            object->RemoveEvent(count, &calls);
    }
    benchmark::DoNotOptimize(calls);
    state.counters["bubbles"] = double(GetEventManager().GetPool().GetBubbleCount());
}
BENCHMARK(BM_EventAddInvokeRemove);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PPtrDereference", "BM_UnorderedMapFind");
VELTO_BENCHMARK_PAIR("BM_PPtrDereference", "BM_PlainArrayIndex", "ratio_array");
VELTO_BENCHMARK_PAIR("BM_IsDerivedFrom", "BM_DynamicCast");
VELTO_BENCHMARK_PAIR("BM_FindTypeByPersistentId", "BM_UnorderedMapTypeById");
VELTO_BENCHMARK_PAIR("BM_FindTypeByName", "BM_UnorderedMapTypeByName");
VELTO_BENCHMARK_PAIR("BM_ProduceAndDeleteObjectNow", "BM_NewDeleteWithUnorderedMap");
