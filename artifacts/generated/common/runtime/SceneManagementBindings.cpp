// VeltoEngine.SceneManagement: Scene (a handle's questions and renaming), SceneManager (counting,
// lookups, loading, unloading, creating, merging, activating, moving roots) and SceneUtility (build
// index and path conversions). Handles are resolved at each call; the scene list is the scene manager's.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/Scene.h"
#include "Runtime/Loading/SceneLoading.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <cstring>

namespace
{
constexpr const char* kAddToBuildSettings =
    "\nTo add a scene to the build settings use the menu File->Build Settings...";

// Handle 0 names no scene without a lookup, and neither does any handle while there is no scene manager.
::Scene* ResolveScene(int32_t handle)
{
    SceneManager* manager = GetSceneManager();
    if (handle == 0 || manager == nullptr)
        return nullptr;
    return manager->GetSceneByHandle(handle);
}

int32_t HandleOf(const ::Scene* scene)
{
    return scene != nullptr ? scene->GetHandle() : 0;
}

int32_t GetSceneCountInBuildSettings()
{
    IBuildSettings* settings = GetBuildSettingsInterface();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}

// The operation's creation reference passes to the new managed object.
MonoObject* WrapOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    MonoObject* wrapper = classes != nullptr ? CreateManagedObject(classes->asyncOperation) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    SetManagedObjectNativePointer(wrapper, operation);
    return wrapper;
}

// ---- Scene ----

ManagedBool Scene_IsValidInternal(int32_t handle)
{
    return ToManagedBool(ResolveScene(handle) != nullptr);
}

MonoString* Scene_GetPathInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return scene != nullptr ? ToManagedString(scene->GetPath()) : nullptr;
}

MonoString* Scene_GetNameInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return scene != nullptr ? ToManagedString(scene->GetName()) : nullptr;
}

void Scene_SetNameInternal(int32_t handle, MonoString* name)
{
    ::Scene* scene = ResolveScene(handle);
    if (scene == nullptr)
        return;
    if (!scene->GetPath().empty())
        RaiseInvalidOperationException(
            "Setting a name on a saved scene is not allowed (the filename is used as name). Scene: '%s'",
            scene->GetPath().c_str());
    scene->SetName(ToEngineString(name));
}

MonoString* Scene_GetGUIDInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    const EngineString text = FormatGUID(scene != nullptr ? scene->GetGUID() : GUID());
    return ToManagedString(text);
}

ManagedBool Scene_GetIsLoadedInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return ToManagedBool(scene != nullptr && scene->IsLoaded());
}

int32_t Scene_GetLoadingStateInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return scene != nullptr ? int32_t(scene->GetLoadingState()) : int32_t(kSceneNotLoaded);
}

// The player keeps no unsaved changes.
ManagedBool Scene_GetIsDirtyInternal(int32_t)
{
    return 0;
}

int32_t Scene_GetBuildIndexInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

int32_t Scene_GetRootCountInternal(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    return scene != nullptr ? int32_t(scene->GetRootCount()) : 0;
}

// A handle that names no scene leaves the list alone; a short item array is replaced by one of exactly
// the count (the list-fill rule), so nothing is written past an array's end.
void Scene_GetRootGameObjectsInternal(int32_t handle, MonoObject* resultList)
{
    ::Scene* scene = ResolveScene(handle);
    if (scene == nullptr || resultList == nullptr)
        return;
    // On the stack up to a scene of a thousand roots or so, counted in a local the walk keeps in a
    // register; a larger scene goes on in a heap array.
    constexpr uint32_t kInlineRoots = 1024;
    MonoObject* inlineRoots[kInlineRoots];
    uint32_t count = 0;
    dynamic_array<MonoObject*> more(kLabelTempAlloc);
    scene->ForEachRoot(
        [&](Transform& transform)
        {
            GameObject* gameObject = transform.GetGameObjectPtr();
            if (gameObject == nullptr)
                return;
            MonoObject* wrapper = ToManagedObject(gameObject);
            if (count < kInlineRoots)
                inlineRoots[count++] = wrapper;
            else
            {
                if (more.empty())
                    more.assign(inlineRoots, inlineRoots + kInlineRoots);
                more.push_back(wrapper);
            }
        });
    MonoObject* const* roots = more.empty() ? inlineRoots : more.data();
    const uint32_t rootCount = more.empty() ? count : more.size();
    // Every game object's wrapper is of the one sealed managed class.
    FillManagedListOfClass(resultList, GetManagedClassForEngineType(GameObject::s_Type), roots, rootCount);
}

// ---- SceneManager ----

int32_t SceneManager_get_sceneCount()
{
    SceneManager* manager = GetSceneManager();
    return manager != nullptr ? int32_t(manager->GetSceneCount()) : 0;
}

int32_t SceneManager_get_sceneCountInBuildSettings()
{
    return GetSceneCountInBuildSettings();
}

void SceneManager_INTERNAL_CALL_GetActiveScene(ManagedSceneHandle* value)
{
    SceneManager* manager = GetSceneManager();
    value->handle = HandleOf(manager != nullptr ? manager->GetActiveScene() : nullptr);
}

ManagedBool SceneManager_INTERNAL_CALL_SetActiveScene(ManagedSceneHandle* scene)
{
    ::Scene* resolved = ResolveScene(scene->handle);
    if (resolved == nullptr)
        RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
    if (resolved->GetLoadingState() == kSceneNotLoaded)
        RaiseArgumentException(
            "SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be set active",
            resolved->GetName().c_str());
    return ToManagedBool(GetSceneManager()->SetActiveScene(resolved));
}

void SceneManager_INTERNAL_CALL_GetSceneByPath(MonoString* scenePath, ManagedSceneHandle* value)
{
    const EngineString path = ToEngineString(scenePath);
    SceneManager* manager = GetSceneManager();
    value->handle = HandleOf(manager != nullptr ? manager->GetSceneByPath(path.c_str()) : nullptr);
}

void SceneManager_INTERNAL_CALL_GetSceneByName(MonoString* name, ManagedSceneHandle* value)
{
    const EngineString text = ToEngineString(name);
    SceneManager* manager = GetSceneManager();
    value->handle = HandleOf(manager != nullptr ? manager->GetSceneByName(text.c_str()) : nullptr);
}

void SceneManager_INTERNAL_CALL_GetSceneByBuildIndex(int32_t buildIndex, ManagedSceneHandle* value)
{
    if (buildIndex < 0 || buildIndex >= GetSceneCountInBuildSettings())
        RaiseArgumentException("GetSceneByBuildIndex: Invalid build index: %d%s", int(buildIndex), kAddToBuildSettings);
    SceneManager* manager = GetSceneManager();
    value->handle = HandleOf(manager != nullptr ? manager->GetSceneByBuildIndex(buildIndex) : nullptr);
}

void SceneManager_INTERNAL_CALL_GetSceneAt(int32_t index, ManagedSceneHandle* value)
{
    SceneManager* manager = GetSceneManager();
    const int32_t count = manager != nullptr ? int32_t(manager->GetSceneCount()) : 0;
    if (index < 0 || index >= count)
        RaiseIndexOutOfRangeException("Scene index \"%d\" is out of range.", int(index));
    value->handle = HandleOf(manager->GetSceneAt(uint32_t(index)));
}

MonoObject* SceneManager_LoadSceneAsyncNameIndexInternal(MonoString* sceneName, int32_t sceneBuildIndex,
                                                         ManagedBool isAdditive, ManagedBool mustCompleteNextFrame)
{
    SceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return nullptr;
    const EngineString name = ToEngineString(sceneName);
    return WrapOperation(LoadSceneAsyncNameIndex(*manager, name, sceneBuildIndex, FromManagedBool(isAdditive),
                                                 FromManagedBool(mustCompleteNextFrame)));
}

void SceneManager_INTERNAL_CALL_CreateScene(MonoString* sceneName, ManagedSceneHandle* value)
{
    if (sceneName == nullptr)
        RaiseArgumentNullException("The input scene name cannot be null");
    if (ManagedStringLength(sceneName) == 0)
        RaiseArgumentException("The input scene name cannot be empty");
    const EngineString name = ToEngineString(sceneName);
    SceneManager* manager = GetSceneManager();
    if (manager == nullptr)
    {
        value->handle = 0;
        return;
    }
    if (manager->GetSceneByName(name.c_str()) != nullptr)
        RaiseArgumentException("Scene with name \"%s\" already exists", name.c_str());
    ::Scene* scene = manager->CreateScene();
    scene->SetName(name);
    value->handle = scene->GetHandle();
}

::Scene& RequireSceneToUnload(int32_t handle)
{
    ::Scene* scene = ResolveScene(handle);
    if (scene == nullptr)
        RaiseArgumentException("Scene to unload is invalid");
    return *scene;
}

ManagedBool SceneManager_INTERNAL_CALL_UnloadSceneInternal(ManagedSceneHandle* scene)
{
    ::Scene& resolved = RequireSceneToUnload(scene->handle);
    return ToManagedBool(GetSceneManager()->UnloadScene(&resolved));
}

MonoObject* SceneManager_INTERNAL_CALL_UnloadSceneAsyncInternal(ManagedSceneHandle* scene)
{
    ::Scene& resolved = RequireSceneToUnload(scene->handle);
    return WrapOperation(GetSceneManager()->UnloadSceneAsync(&resolved));
}

MonoObject* SceneManager_UnloadSceneNameIndexInternal(MonoString* sceneName, int32_t sceneBuildIndex,
                                                      ManagedBool immediately, ManagedBool* outSuccess)
{
    const bool now = FromManagedBool(immediately);
    if (now && (GetDisallowedOperationFlags() & kDisallowImmediateDestruction) != 0)
        RaiseInvalidOperationException(
            "Scene cannot be unloaded synchronous during physics callbacks, use UnloadSceneAsync(...)");
    SceneManager* manager = GetSceneManager();
    ::Scene* scene = nullptr;
    if (manager != nullptr)
    {
        if (sceneBuildIndex != -1)
            scene = manager->GetSceneByBuildIndex(sceneBuildIndex);
        else
        {
            const EngineString name = ToEngineString(sceneName);
            IBuildSettings* settings = GetBuildSettingsInterface();
            if (std::strchr(name.c_str(), '/') != nullptr && settings != nullptr)
                scene = manager->GetSceneByPath(settings->FindScenePath(name).c_str());
            else
                scene = manager->GetSceneByName(name.c_str());
        }
    }
    if (scene == nullptr)
        RaiseArgumentException("Scene to unload is invalid");
    if (now)
    {
        *outSuccess = ToManagedBool(manager->UnloadScene(scene));
        return nullptr;
    }
    *outSuccess = 0;
    AsyncOperation* operation = manager->UnloadSceneAsync(scene);
    if (operation == nullptr)
        return nullptr;
    *outSuccess = 1;
    return WrapOperation(operation);
}

void SceneManager_INTERNAL_CALL_MergeScenes(ManagedSceneHandle* sourceScene, ManagedSceneHandle* destinationScene)
{
    ::Scene* destination = ResolveScene(destinationScene->handle);
    if (destination == nullptr)
        RaiseArgumentException("DestinationScene is invalid");
    if (destination->GetLoadingState() != kSceneLoaded)
        RaiseArgumentException("Destination scene is not loaded");
    ::Scene* source = ResolveScene(sourceScene->handle);
    if (source == nullptr)
        RaiseArgumentException("Source scene is invalid");
    if (source->GetLoadingState() != kSceneLoaded)
        RaiseArgumentException("Source scene is not loaded");
    if (source == destination)
        return;
    GetSceneManager()->MergeScenes(source, destination);
}

void SceneManager_INTERNAL_CALL_MoveGameObjectToScene(MonoObject* go, ManagedSceneHandle* scene)
{
    ::Scene* destination = ResolveScene(scene->handle);
    if (destination == nullptr)
        RaiseArgumentException("Destination scene is not valid");
    if (destination->GetLoadingState() == kSceneNotLoaded)
        RaiseArgumentException("Destination scene is not loaded");
    GameObject& gameObject = RequireNativeObject<GameObject>(go);
    auto* transform = static_cast<Transform*>(gameObject.FindComponentByType(Transform::s_Type));
    if (transform == nullptr || transform->GetParentTransform() != nullptr)
        RaiseArgumentException("Gameobject is not a root in a scene");
    SceneManager& manager = *GetSceneManager();
    manager.RemoveSceneRoot(*transform);
    manager.AddSceneRoot(*destination, *transform);
}

// ---- SceneUtility ----

MonoString* SceneUtility_GetScenePathByBuildIndex(int32_t buildIndex)
{
    SceneLoadInfo info;
    if (!GetSceneLoadInfo(EngineString(), buildIndex, info))
        return ToManagedString("");
    return ToManagedString(info.path);
}

int32_t SceneUtility_GetBuildIndexByScenePath(MonoString* scenePath)
{
    SceneLoadInfo info;
    if (!GetSceneLoadInfo(ToEngineString(scenePath), -1, info))
        return -1;
    return info.buildIndex;
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterSceneBindings, VELTO_SCENE_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterSceneManagerBindings, VELTO_SCENE_MANAGER_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterSceneUtilityBindings, VELTO_SCENE_UTILITY_BINDINGS)
