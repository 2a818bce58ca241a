#include "Runtime/Loading/SceneManager.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/UnusedAssetScan.h"

#include <cstring>

namespace
{
SceneManager* s_SceneManager = nullptr;

constexpr int32_t kManagedArgumentStruct = 6;
constexpr int32_t kManagedArgumentEnum = 8;

// A static method of the managed SceneManager, called with scene handles (4-byte structs) and enums.
void SendToScripts(const char* method, const int32_t* kinds, void* const* arguments, int32_t count)
{
    IScriptBridge* bridge = GetScriptBridge();
    if (bridge == nullptr)
        return;
    const ManagedMethodReference reference = bridge->GetCachedManagedMethod(method);
    if (reference.method != nullptr)
        bridge->ManagedMethodCall(reference, nullptr, kinds, arguments, count, 0);
}

void SendSceneUnloaded(int32_t handle)
{
    const int32_t kinds[] = {kManagedArgumentStruct};
    void* const arguments[] = {&handle};
    SendToScripts("SceneManagement.SceneManager.Internal_SceneUnloaded", kinds, arguments, 1);
}

void SendActiveSceneChanged(Scene* previous, Scene* next)
{
    int32_t previousHandle = previous != nullptr ? previous->GetHandle() : 0;
    int32_t nextHandle = next != nullptr ? next->GetHandle() : 0;
    const int32_t kinds[] = {kManagedArgumentStruct, kManagedArgumentStruct};
    void* const arguments[] = {&previousHandle, &nextHandle};
    SendToScripts("SceneManagement.SceneManager.Internal_ActiveSceneChanged", kinds, arguments, 2);
}

void SendSceneLoaded(Scene* scene, LoadSceneMode mode)
{
    int32_t handle = scene->GetHandle();
    int32_t modeValue = mode;
    const int32_t kinds[] = {kManagedArgumentStruct, kManagedArgumentEnum};
    void* const arguments[] = {&handle, &modeValue};
    SendToScripts("SceneManagement.SceneManager.Internal_SceneLoaded", kinds, arguments, 2);
}

void MarkAllLevelManagersReachable(UnusedAssetScan& scan)
{
    if (s_SceneManager == nullptr)
        return;
    for (uint32_t i = 0; i < s_SceneManager->GetSceneCount(); ++i)
        s_SceneManager->GetSceneAt(i)->MarkLevelManagersReachable(scan);
}

bool RemoveFirst(dynamic_array<Scene*>& list, Scene* scene)
{
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        if (list[i] != scene)
            continue;
        for (uint32_t j = i + 1; j < list.size(); ++j)
            list[j - 1] = list[j];
        list.pop_back();
        return true;
    }
    return false;
}

Transform* RootOf(TransformBase& transform)
{
    TransformBase* root = &transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return static_cast<Transform*>(root);
}
} // namespace

SceneManager::SceneManager()
    : m_Scenes(kLabelDynamicArray), m_LoadingScenes(kLabelDynamicArray), m_IntegrationStack(kLabelDynamicArray)
{
    m_DontDestroyOnLoadScene = VELTO_NEW_ALIGNED(Scene, kLabelSceneManager, 16)(
        AllocateNextInstanceID(), kLabelSceneManager, EngineString("DontDestroyOnLoad"), EngineString(), GUID(), -1);
    m_DontDestroyOnLoadScene->SetLoadingState(kSceneLoaded);
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.unloadUnusedAssetsMarkRoots.Register(&MarkAllLevelManagersReachable);
    callbacks.sceneUnloaded.Register(&SendSceneUnloaded);
    callbacks.activeSceneChanged.Register(&SendActiveSceneChanged);
}

SceneManager::~SceneManager()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.activeSceneChanged.Unregister(&SendActiveSceneChanged);
    callbacks.sceneUnloaded.Unregister(&SendSceneUnloaded);
    callbacks.unloadUnusedAssetsMarkRoots.Unregister(&MarkAllLevelManagersReachable);
    for (Scene* scene : m_LoadingScenes)
        scene->Release();
    m_LoadingScenes.clear();
    for (Scene* scene : m_Scenes)
    {
        scene->DetachAllRoots();
        scene->Release();
    }
    m_Scenes.clear();
    m_DontDestroyOnLoadScene->Release();
}

// ---- ISceneManager ----

Scene* SceneManager::GetScene(TransformBase& transform)
{
    return RootOf(transform)->m_Scene;
}

uint64_t SceneManager::GetCullSceneMask(const Scene&)
{
    // Every camera sees every scene in the player.
    return ~uint64_t(0);
}

void SceneManager::AddSceneRoot(Scene& scene, TransformBase& root)
{
    scene.AddRoot(static_cast<Transform&>(root));
}

void SceneManager::RemoveSceneRoot(TransformBase& root)
{
    Scene::RemoveRoot(static_cast<Transform&>(root));
}

Scene* SceneManager::GetIntegratingScene()
{
    return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack.back();
}

Scene* SceneManager::GetActiveScene()
{
    return m_ActiveScene != nullptr ? m_ActiveScene : GetIntegratingScene();
}

// ---- Lookups ----

Scene* SceneManager::GetSceneByHandle(InstanceID handle)
{
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return m_DontDestroyOnLoadScene->GetHandle() == handle ? m_DontDestroyOnLoadScene : nullptr;
}

Scene* SceneManager::GetSceneByName(const char* name) const
{
    const uint32_t length = uint32_t(std::strlen(name));
    // A request holding "/" names the whole name; any other the part after the name's last "/".
    const bool whole = std::memchr(name, '/', length) != nullptr;
    for (Scene* scene : m_Scenes)
    {
        const EngineString& own = scene->GetName();
        const char* text = own.data();
        uint32_t size = own.size();
        if (!whole)
        {
            for (uint32_t i = size; i > 0; --i)
            {
                if (text[i - 1] == '/')
                {
                    text += i;
                    size -= i;
                    break;
                }
            }
        }
        if (size == length && CompareCaseInsensitiveN(text, name, length) == 0)
            return scene;
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByPath(const char* path) const
{
    for (Scene* scene : m_Scenes)
    {
        if (std::strcmp(scene->GetPath().c_str(), path) == 0)
            return scene;
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int32_t index) const
{
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetBuildIndex() == index)
            return scene;
    }
    return nullptr;
}

void SceneManager::CollectScenesInUse(dynamic_array<Scene*>& scenes) const
{
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() != kSceneNotLoaded)
            scenes.push_back(scene);
    }
}

bool SceneManager::IsInSceneList(const Scene* scene) const
{
    for (const Scene* listed : m_Scenes)
    {
        if (listed == scene)
            return true;
    }
    return false;
}

// ---- Changes ----

void SceneManager::ChangeActiveScene(Scene* previous, Scene* next)
{
    m_ActiveScene = next;
    next->ActivateLevelManagers();
    GetEngineCallbacks().activeSceneChanged.Invoke(previous, next);
}

bool SceneManager::SetActiveScene(Scene* scene)
{
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    ChangeActiveScene(m_ActiveScene, scene);
    return true;
}

Scene* SceneManager::CreateScene()
{
    Scene* scene = Scene::Create(kLabelSceneManager, EngineString(), EngineString(), -1);
    if (scene == nullptr)
        return nullptr;
    m_Scenes.push_back(scene);
    scene->CreateDefaultLevelManagers();
    scene->SetLoadingState(kSceneLoaded);
    return scene;
}

Scene* SceneManager::CreateInitialScene()
{
    Scene* scene = CreateScene();
    if (scene != nullptr && scene->IsLoaded() && scene != m_ActiveScene)
        ChangeActiveScene(m_ActiveScene, scene);
    return scene;
}

bool SceneManager::CanUnloadScene(Scene* scene)
{
    if (scene == nullptr || !IsInSceneList(scene))
        return false;
    const SceneLoadingState state = scene->GetLoadingState();
    if (state == kSceneLoading || state == kSceneUnloading)
        return false;
    if (state != kSceneLoaded)
        return true;
    for (Scene* other : m_Scenes)
    {
        if (other != scene && other->IsLoaded())
            return true;
    }
    EngineString message =
        FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                     "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                     scene->GetPath().c_str(), int(scene->GetBuildIndex()));
    LogMessage(message.c_str(), 0, "", 0, kLogModeWarning);
    return false;
}

bool SceneManager::UnloadScene(Scene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    scene->SetLoadingState(kSceneUnloading);
    UnloadSceneContents(scene);
    RemoveScene(scene);
    return true;
}

SceneUnloadOperation* SceneManager::UnloadSceneAsync(Scene* scene)
{
    if (!CanUnloadScene(scene))
        return nullptr;
    auto* operation = VELTO_NEW_ALIGNED(SceneUnloadOperation, kLabelDefault, 16)(kLabelDefault, scene);
    if (operation == nullptr)
        return nullptr;
    scene->SetLoadingState(kSceneUnloading);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void SceneManager::UnloadSceneContents(Scene* scene)
{
    if (scene == m_ActiveScene)
    {
        for (Scene* other : m_Scenes)
        {
            if (other != scene && other->IsLoaded())
            {
                ChangeActiveScene(scene, other);
                break;
            }
        }
    }
    scene->DestroyRootGameObjects();
    GetEngineCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    scene->DestroyLevelManagers();
    scene->SetLoadingState(kSceneNotLoaded);
}

bool SceneManager::RemoveScene(Scene* scene)
{
    if (!RemoveFirst(m_Scenes, scene))
        return false;
    // An active scene that left the list would be handed out after its record is freed.
    if (scene == m_ActiveScene)
        m_ActiveScene = nullptr;
    scene->Release();
    return true;
}

void SceneManager::MergeScenes(Scene* source, Scene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    destination->TakeRootsOf(*source);
    GetEngineCallbacks().scenesMerged.Invoke(source, destination);
    if (CanUnloadScene(source))
    {
        source->SetLoadingState(kSceneUnloading);
        UnloadSceneContents(source);
        RemoveScene(source);
    }
}

bool SceneManager::DontDestroyOnLoad(Object* object)
{
    if (object == nullptr)
        return false;
    GameObject* gameObject = dynamic_cast<GameObject*>(object);
    if (gameObject == nullptr)
    {
        auto* component = dynamic_cast<Component*>(object);
        gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            return false;
    }
    TransformBase* transform = gameObject->GetTransform();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        LogMessage("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "", 0,
                   kLogModeWarning);
        return false;
    }
    RemoveSceneRoot(*transform);
    AddSceneRoot(*m_DontDestroyOnLoadScene, *transform);
    return true;
}

// ---- Load bookkeeping ----

Scene* SceneManager::CreateLoadingSceneRecord(const EngineString& path, const EngineString& sharedAssetsPath,
                                              int32_t buildIndex)
{
    Scene* scene = Scene::Create(kLabelSceneLoad, path, sharedAssetsPath, buildIndex);
    if (scene == nullptr)
        return nullptr;
    // The list's reference; the creator keeps the first one.
    scene->AddReference();
    m_Scenes.push_back(scene);
    return scene;
}

void SceneManager::AddLoadingScene(Scene* scene)
{
    scene->AddReference();
    m_LoadingScenes.push_back(scene);
}

void SceneManager::BeginSceneIntegration(Scene* scene)
{
    m_IntegrationStack.push_back(scene);
}

void SceneManager::FinishSceneLoad(Scene* scene, LoadSceneMode mode)
{
    if (m_IntegrationStack.empty())
        return;
    Scene* top = m_IntegrationStack.back();
    top->SetLoadingState(kSceneLoaded);
    if (RemoveFirst(m_LoadingScenes, scene))
        scene->Release();
    m_IntegrationStack.pop_back();
    if (m_ActiveScene == nullptr && top->IsLoaded() && IsInSceneList(top))
        ChangeActiveScene(nullptr, top);
    SendSceneLoaded(scene, mode);
}

void SceneManager::ReleaseLoadedScenes()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    for (uint32_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i]->IsLoaded())
            callbacks.sceneUnloaded.Invoke(m_Scenes[i]->GetHandle());
    }
    dynamic_array<Scene*> leaving(kLabelTempAlloc);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Scenes.size(); ++i)
    {
        Scene* scene = m_Scenes[i];
        if (scene->GetLoadingState() == kSceneLoading)
            m_Scenes[kept++] = scene;
        else
            leaving.push_back(scene);
    }
    m_Scenes.resize_uninitialized(kept);
    for (Scene* scene : leaving)
    {
        if (scene->IsLoaded())
        {
            scene->DestroyLevelManagers();
            scene->DetachAllRoots();
        }
        scene->Release();
    }
    m_ActiveScene = nullptr;
}

void SceneManager::UnloadLoadingScenes()
{
    dynamic_array<Scene*> loading(kLabelTempAlloc);
    loading.assign(m_LoadingScenes.begin(), m_LoadingScenes.end());
    m_LoadingScenes.clear();
    for (Scene* scene : loading)
    {
        // The record stays alive through the list's reference until RemoveScene.
        const bool listed = IsInSceneList(scene);
        scene->Release();
        if (!listed)
            continue;
        UnloadSceneContents(scene);
        RemoveScene(scene);
    }
}

// ---- The singleton ----

SceneManager* GetSceneManager()
{
    return s_SceneManager;
}

void CreateSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = VELTO_NEW_ALIGNED(SceneManager, kLabelSceneManager, 16)();
    InterfaceSlot<ISceneManager>::Set(s_SceneManager);
}

void DestroySceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    if (InterfaceSlot<ISceneManager>::Get() == s_SceneManager)
        InterfaceSlot<ISceneManager>::Set(nullptr);
    SceneManager* manager = s_SceneManager;
    s_SceneManager = nullptr;
    VELTO_DELETE(manager, kLabelSceneManager);
}

// ---- The asynchronous unload ----

SceneUnloadOperation::SceneUnloadOperation(MemoryLabel label, Scene* scene)
    : PreloadOperation(label), m_SceneHandle(scene->GetHandle())
{
}

void SceneUnloadOperation::IntegrateOnMainThread()
{
    SceneManager* manager = GetSceneManager();
    if (Scene* scene = manager != nullptr ? manager->GetSceneByHandle(m_SceneHandle) : nullptr)
    {
        manager->UnloadSceneContents(scene);
        manager->RemoveScene(scene);
    }
    m_SceneHandle = 0;
    SetProgress(1.0f);
}
