// The script-facing services beside what they must beat: GetComponent of the fifth of ten components
// beside a dynamic_cast loop over the same components, FindAllObjectsOfType over 10,000 game objects
// beside Object::FindObjectsOfType plus a read of each cached wrapper, and Invoke with CancelInvoke of
// 1,000 names beside a std::multimap insert and erase of copies of the names (C library heap).

#include "Runtime/Mono/Benchmarks/Behaviours/BehaviourBenchmarkWorld.h"
#include "Runtime/Mono/FindAllObjectsOfType.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/ScriptComponentLookup.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace scriptworld;

MonoClass* ServiceClass(const char* name)
{
    return FindManagedClass(kScriptsAssembly, "ServiceCases", name);
}

// Transform, three scripts, the camera, five scripts.
struct TenComponents
{
    TenComponents()
    {
        owner = CreateGameObjectWithComponents("owner", true, 0, {"Transform"});
        for (int32_t i = 0; i < 3; ++i)
            AddScriptOfClass(*owner, ServiceClass("Unmarked"));
        owner->AddComponentInternal(
            static_cast<Component*>(Object::Produce(&BenchmarkCamera::s_Type, 0, kLabelBaseObject, kCreateDefault)));
        for (int32_t i = 0; i < 5; ++i)
            AddScriptOfClass(*owner, ServiceClass("Unmarked"));
    }
    ~TenComponents() { DestroyObjectImmediate(owner); }
    // Components other than the camera that have a wrapper although the script runtime did not make one.
    int64_t WrappedTransforms() const { return owner->GetTransform()->GetManagedHandle().IsEmpty() ? 0 : 1; }

    GameObject* owner = nullptr;
};

void BM_DynamicCastLoop_FifthOfTen(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    TenComponents world;
    std::vector<Component*, MallocAllocator<Component*>> components;
    for (uint32_t i = 0; i < world.owner->GetComponentCount(); ++i)
        components.push_back(world.owner->GetComponentAtIndex(i));
    for (auto _ : state)
    {
        BenchmarkCamera* found = nullptr;
        for (Component* component : components)
        {
            if ((found = dynamic_cast<BenchmarkCamera*>(component)) != nullptr)
                break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DynamicCastLoop_FifthOfTen);

void BM_GetComponentFastPath_FifthOfTen(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    TenComponents world;
    MonoReflectionType* camera = GetManagedTypeObject(FindEngineManagedClass("Camera"));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetComponentFastPath(*world.owner, camera));
    state.counters["rejected_wrappers"] = double(world.WrappedTransforms());
}
BENCHMARK(BM_GetComponentFastPath_FifthOfTen);

void BM_FindComponents_GetComponent_FifthOfTen(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    TenComponents world;
    ComponentQuery query;
    query.gameObject = world.owner;
    query.searchType = GetManagedTypeObject(FindEngineManagedClass("Camera"));
    query.firstOnly = true;
    query.includeInactive = true;
    query.typedResult = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindComponents(query));
    state.counters["rejected_wrappers"] = double(world.WrappedTransforms());
}
BENCHMARK(BM_FindComponents_GetComponent_FifthOfTen);

constexpr int32_t kFoundObjects = 10000;

// Game objects that already have their wrappers, as objects scripts have seen.
struct ManyGameObjects
{
    explicit ManyGameObjects(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            objects.push_back(MakeGameObject());
            GetOrCreateManagedWrapper(objects.back());
        }
    }
    ~ManyGameObjects()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediate(object);
    }
    std::vector<GameObject*, MallocAllocator<GameObject*>> objects;
};

void BM_ObjectFindObjectsOfTypeAndWrapperReads(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    ManyGameObjects world(int32_t(state.range(0)));
    std::vector<MonoObject*, MallocAllocator<MonoObject*>> wrappers;
    wrappers.reserve(size_t(state.range(0)));
    for (auto _ : state)
    {
        dynamic_array<Object*> found(kLabelTempAlloc);
        Object::FindObjectsOfType(GameObject::s_Type, found, true);
        wrappers.clear();
        for (Object* object : found)
            wrappers.push_back(static_cast<MonoObject*>(object->GetManagedHandle().cachedObject));
        benchmark::DoNotOptimize(wrappers.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectFindObjectsOfTypeAndWrapperReads)->Arg(kFoundObjects)->Arg(400);

void BM_FindAllObjectsOfType(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    ManyGameObjects world(int32_t(state.range(0)));
    MonoReflectionType* type = GetManagedTypeObject(FindEngineManagedClass("GameObject"));
    const int32_t mode = int32_t(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAllObjectsOfType(type, mode));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAllObjectsOfType)
    ->Args({kFoundObjects, kFindObjectsAll})
    ->Args({kFoundObjects, kFindObjectsInScene})
    ->Args({400, kFindObjectsInScene});

constexpr int32_t kInvokeNames = 1000;

std::vector<std::string> InvokeNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < kInvokeNames; ++i)
        names.push_back("Method" + std::to_string(i));
    return names;
}

using ReferenceInvokes =
    std::multimap<double, char*, std::less<double>, MallocAllocator<std::pair<const double, char*>>>;

// Per name an entry with its own copy of the name put in and taken out again; with range(0) = 1 all are
// put in first and taken out afterwards.
void BM_StdMultimapInsertAndErase(benchmark::State& state)
{
    const std::vector<std::string> names = InvokeNames();
    const bool allAtOnce = state.range(0) != 0;
    ReferenceInvokes queue;
    std::vector<ReferenceInvokes::iterator, MallocAllocator<ReferenceInvokes::iterator>> entries;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            auto entry = queue.emplace(1.0, strdup(name.c_str()));
            if (allAtOnce)
                entries.push_back(entry);
            else
            {
                std::free(entry->second);
                queue.erase(entry);
            }
        }
        for (const std::string& name : names)
        {
            if (!allAtOnce)
                break;
            // Found by name, as a cancel by name must.
            for (auto entry = queue.begin(); entry != queue.end(); ++entry)
            {
                if (std::strcmp(entry->second, name.c_str()) == 0)
                {
                    std::free(entry->second);
                    queue.erase(entry);
                    break;
                }
            }
        }
        entries.clear();
    }
    state.SetItemsProcessed(state.iterations() * kInvokeNames);
}
BENCHMARK(BM_StdMultimapInsertAndErase)->Arg(0)->Arg(1);

void BM_InvokeAndCancelInvoke(benchmark::State& state)
{
    if (!BenchmarkWorldReady())
        return state.SkipWithError("the runtime or the test scripts did not load");
    GameObject* owner = MakeGameObject();
    MonoBehaviour* behaviour = AddScriptOfClass(*owner, ServiceClass("Pinger"));
    // The collector does not scan the native heap: the handles keep the names alive.
    std::vector<MonoString*> names;
    std::vector<MonoGCHandle> handles;
    for (const std::string& name : InvokeNames())
    {
        names.push_back(CreateManagedString(name.c_str()));
        handles.push_back(g_MonoFunctions.mono_gchandle_new(reinterpret_cast<MonoObject*>(names.back()), 1));
    }
    const bool allAtOnce = state.range(0) != 0;
    for (auto _ : state)
    {
        for (MonoString*& name : names)
        {
            behaviour->InvokeDelayed(&name, 1.0f, 0.0f);
            if (!allAtOnce)
                behaviour->CancelInvoke(&name);
        }
        for (MonoString*& name : names)
        {
            if (!allAtOnce)
                break;
            behaviour->CancelInvoke(&name);
        }
    }
    state.counters["left_queued"] = double(g_BenchmarkCalls->GetQueue().size());
    state.SetItemsProcessed(state.iterations() * kInvokeNames);
    DestroyObjectImmediate(owner);
    for (MonoGCHandle handle : handles)
        g_MonoFunctions.mono_gchandle_free(handle);
}
BENCHMARK(BM_InvokeAndCancelInvoke)->Arg(0)->Arg(1);
} // namespace
