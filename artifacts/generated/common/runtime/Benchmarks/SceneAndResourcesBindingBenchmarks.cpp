// The scene and resource bindings beside their references in the same run: Resources.Load among 10,000
// keys beside a std::multimap equal_range with the same object loads, a scene's 1,000 root game objects
// into a reused list beside a loop of wrapper lookups over the same root list, and a scene lookup by name among 16
// scenes beside a strcasecmp loop.

#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedLists.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/PPtr.h"
#include "artifacts/generated/common/runtime/Benchmarks/BindingBenchmarkWorld.h"
#include "artifacts/generated/common/runtime/BindingTypes.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

#include <benchmark/benchmark.h>

#include <strings.h>

#include <map>
#include <string>
#include <vector>

using namespace bindingtest;

namespace
{
constexpr int32_t kKeyCount = 10000;
constexpr int32_t kRootCount = 1000;
constexpr int32_t kSceneCount = 16;

template <class Function>
Function Registered(const char* name)
{
    return reinterpret_cast<Function>(RegisteredFunction(name));
}

std::string KeyOf(int32_t i)
{
    return "assets/folder" + std::to_string(i % 100) + "/item" + std::to_string(i);
}

// 10,000 keys over live game objects, in the table and in the reference map.
struct ResourceTable
{
    std::multimap<std::string, InstanceID> reference;
    MonoReflectionType* type = nullptr;
    std::vector<MonoString*> requests;
};

const ResourceTable& Table()
{
    static const ResourceTable table = []
    {
        ResourceTable built;
        auto* resources = static_cast<ResourceManager*>(
            Object::Produce(&ResourceManager::s_Type, 0, kLabelBaseObject, kCreateDefault));
        SetManagerInTable(kResourceManagerSlot, resources);
        for (int32_t i = 0; i < kKeyCount; ++i)
        {
            GameObject* gameObject = MakeGameObject("Item");
            resources->AddResource(EngineString(KeyOf(i).c_str()), gameObject->GetInstanceID());
            built.reference.emplace(KeyOf(i), gameObject->GetInstanceID());
            GetOrCreateManagedWrapper(gameObject);
        }
        built.type = reinterpret_cast<MonoReflectionType*>(RunScriptObject("ResourcesCases", "GameObjectType"));
        for (int32_t i = 0; i < 64; ++i)
        {
            // Requests in upper case: the binding lowers them, the reference is handed lower case.
            std::string request = KeyOf(i * 151 % kKeyCount);
            for (char& c : request)
                c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
            built.requests.push_back(CreateManagedString(request.c_str()));
        }
        return built;
    }();
    return table;
}

void BM_ResourcesLoad(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const ResourceTable& table = Table();
    using Load = MonoObject* (*)(MonoString*, MonoReflectionType*);
    Load load = Registered<Load>("VeltoEngine.Resources::Load");
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(load(table.requests[next], table.type));
        next = (next + 1) % table.requests.size();
    }
}
BENCHMARK(BM_ResourcesLoad);

// The reference: the lowered key found by equal_range, then the same load and type test of each match.
void BM_ResourcesLoadReferenceMultimap(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const ResourceTable& table = Table();
    MonoClass* requested = ManagedClassFromReflectionType(table.type);
    std::vector<std::string> keys;
    for (size_t i = 0; i < table.requests.size(); ++i)
        keys.push_back(KeyOf(int32_t(i) * 151 % kKeyCount));
    size_t next = 0;
    for (auto _ : state)
    {
        MonoObject* found = nullptr;
        auto [first, last] = table.reference.equal_range(keys[next]);
        for (auto it = first; it != last && found == nullptr; ++it)
        {
            MonoObject* wrapper = GetOrCreateManagedWrapper(InstanceIdToObjectWithLoad(it->second));
            if (wrapper != nullptr && ManagedClassIsSubclassOf(mono_object_get_class(wrapper), requested))
                found = wrapper;
        }
        benchmark::DoNotOptimize(found);
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_ResourcesLoadReferenceMultimap);

// A scene of 1,000 roots whose wrappers exist, and a list that has held them once.
struct RootScene
{
    ::Scene* scene = nullptr;
    std::vector<GameObject*> roots;
    MonoObject* list = nullptr;
};

RootScene& Roots()
{
    static RootScene roots = []
    {
        RootScene built;
        built.scene = GetSceneManager()->CreateScene();
        for (int32_t i = 0; i < kRootCount; ++i)
        {
            GameObject* gameObject = MakeGameObject("Root");
            auto& transform = *static_cast<Transform*>(gameObject->GetTransform());
            GetSceneManager()->RemoveSceneRoot(transform);
            GetSceneManager()->AddSceneRoot(*built.scene, transform);
            GetOrCreateManagedWrapper(gameObject);
            built.roots.push_back(gameObject);
        }
        built.list = RunScriptObject("SceneBindingCases", "EmptyGameObjectList");
        return built;
    }();
    return roots;
}

void BM_RootGameObjectsIntoAReusedList(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    RootScene& roots = Roots();
    using Fill = void (*)(int32_t, MonoObject*);
    Fill fill = Registered<Fill>("VeltoEngine.SceneManagement.Scene::GetRootGameObjectsInternal");
    fill(roots.scene->GetHandle(), roots.list);
    MonoArray* items = ManagedListItems(roots.list);
    std::vector<MonoObject*> wrappers;
    for (GameObject* root : roots.roots)
        wrappers.push_back(GetOrCreateManagedWrapper(root));
    int64_t replacedArrays = 0;
    for (auto _ : state)
    {
        fill(roots.scene->GetHandle(), roots.list);
        replacedArrays += ManagedListItems(roots.list) != items ? 1 : 0;
    }
    // Once the wrappers exist and the list has its array, a fill allocates nothing managed. A fill can
    // allocate in two ways only, a new item array and a new wrapper, and both are counted (the
    // collector of this runtime keeps no per-thread allocation count).
    int64_t newWrappers = 0;
    for (size_t i = 0; i < roots.roots.size(); ++i)
        newWrappers += GetOrCreateManagedWrapper(roots.roots[i]) != wrappers[i] ? 1 : 0;
    state.counters["replaced arrays"] = double(replacedArrays);
    state.counters["new wrappers"] = double(newWrappers);
    state.SetItemsProcessed(state.iterations() * kRootCount);
}
BENCHMARK(BM_RootGameObjectsIntoAReusedList);

void BM_RootGameObjectsReferenceWrapperLoop(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    RootScene& roots = Roots();
    // The walk every fill makes: each root's game object and its wrapper, in root-list order.
    for (auto _ : state)
    {
        roots.scene->ForEachRoot(
            [](Transform& transform)
            { benchmark::DoNotOptimize(GetOrCreateManagedWrapper(transform.GetGameObjectPtr())); });
    }
    state.SetItemsProcessed(state.iterations() * kRootCount);
}
BENCHMARK(BM_RootGameObjectsReferenceWrapperLoop);

// 16 created scenes named "Scene0" to "Scene15"; the lookups ask for each in turn, in another case.
struct NamedScenes
{
    std::vector<std::string> names;
    std::vector<MonoString*> requests;
};

const NamedScenes& Scenes()
{
    static const NamedScenes scenes = []
    {
        NamedScenes built;
        for (int32_t i = 0; i < kSceneCount; ++i)
        {
            ::Scene* scene = GetSceneManager()->CreateScene();
            built.names.push_back("Scene" + std::to_string(i));
            scene->SetName(EngineString(built.names.back().c_str()));
            built.requests.push_back(CreateManagedString(("SCENE" + std::to_string(i)).c_str()));
        }
        return built;
    }();
    return scenes;
}

void BM_SceneByName(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const NamedScenes& scenes = Scenes();
    using ByName = void (*)(MonoString*, ManagedSceneHandle*);
    ByName byName = Registered<ByName>("VeltoEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByName");
    size_t next = 0;
    ManagedSceneHandle handle{};
    for (auto _ : state)
    {
        byName(scenes.requests[next], &handle);
        benchmark::DoNotOptimize(handle);
        next = (next + 1) % scenes.requests.size();
    }
}
BENCHMARK(BM_SceneByName);

// The reference: the request's text (converted once) against every name with strcasecmp.
void BM_SceneByNameReferenceStrcasecmp(benchmark::State& state)
{
    if (!BindingBenchmarkWorldReady())
        return state.SkipWithError("the runtime did not start");
    const NamedScenes& scenes = Scenes();
    SceneManager& manager = *GetSceneManager();
    size_t next = 0;
    for (auto _ : state)
    {
        const EngineString request = ManagedStringToUtf8(scenes.requests[next]);
        int32_t handle = 0;
        for (uint32_t i = 0; i < manager.GetSceneCount() && handle == 0; ++i)
        {
            if (strcasecmp(manager.GetSceneAt(i)->GetName().c_str(), request.c_str()) == 0)
                handle = manager.GetSceneAt(i)->GetHandle();
        }
        benchmark::DoNotOptimize(handle);
        next = (next + 1) % scenes.requests.size();
    }
}
BENCHMARK(BM_SceneByNameReferenceStrcasecmp);
} // namespace
