#include "Runtime/Loading/SceneLoading.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/IBuildSettings.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/GameObjects/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

namespace
{
ISceneLoadHooks s_DefaultHooks;
ISceneLoadHooks* s_Hooks = nullptr;

ISceneLoadHooks& Hooks()
{
    return s_Hooks != nullptr ? *s_Hooks : s_DefaultHooks;
}

void RunPreloadingStatus()
{
    GetEngineCallbacks().preloadingStatus.Invoke(true);
}

// Every object that references from the roots reach, through every object reference of each object
// (not the hierarchy's only), from an explicit work list.
class AllReferenceCollector : public RemapFunctor
{
public:
    explicit AllReferenceCollector(dynamic_array<Object*>& reached) : m_Reached(reached) {}

    void Add(Object* object)
    {
        if (object == nullptr || object->IsMarkedToKeep())
            return;
        object->SetMarkedToKeep(true);
        m_Reached.push_back(object);
        m_Work.push_back(object);
    }
    InstanceID Remap(InstanceID id, uint32_t) override
    {
        if (id != 0)
            Add(InstanceIdToObjectWithLoad(id));
        return id;
    }
    void Run()
    {
        ReferenceRemapper remapper(0, false);
        remapper.SetFunctor(this);
        while (!m_Work.empty())
        {
            Object* object = m_Work.back();
            m_Work.pop_back();
            object->RemapReferences(remapper);
        }
    }

private:
    dynamic_array<Object*>& m_Reached;
    dynamic_array<Object*> m_Work{kLabelTempAlloc};
};

} // namespace

// ---- Hooks ----

void InstallSceneLoadHooks(ISceneLoadHooks* hooks)
{
    s_Hooks = hooks;
}

ISceneLoadHooks* GetSceneLoadHooks()
{
    return s_Hooks;
}

void ISceneLoadHooks::UnloadSceneObjectsKeepingFlagged()
{
    const int64_t start = WallClockNanoseconds();
    dynamic_array<InstanceID> ids(kLabelTempAlloc);
    if (const TypeRecord* gameObjectType = FindTypeByName("GameObject"))
        Object::FindInstanceIDsOfType(*gameObjectType, ids, false);
    dynamic_array<InstanceID> doomed(kLabelTempAlloc);
    for (InstanceID id : ids)
    {
        Object* object = InstanceIDToObject(id);
        if (object != nullptr && !object->IsPersistent() && !object->IsMarkedToKeep())
            doomed.push_back(id);
    }
    // Roots first, so whole subtrees go at once; then whatever of the rest is still alive.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (InstanceID id : doomed)
        {
            auto* gameObject = static_cast<GameObject*>(InstanceIDToObject(id));
            if (gameObject == nullptr)
                continue;
            TransformBase* transform = gameObject->GetTransform();
            const bool isRoot = transform == nullptr || transform->GetParent() == nullptr;
            if (pass == 1 || isRoot)
                DestroyObjectImmediate(gameObject);
        }
    }
    if (SceneManager* manager = GetSceneManager())
        manager->ReleaseLoadedScenes();
    GetEngineCallbacks().objectsDestroyed.Invoke();
    PrintToConsole("UnloadTime: %f ms\n", double(WallClockNanoseconds() - start) / 1000000.0);
}

CallbackList<const SceneLoadTimes*, const char*>& GetSceneLoadTimingCallbacks()
{
    static CallbackList<const SceneLoadTimes*, const char*> s_Callbacks;
    return s_Callbacks;
}

// ---- The operation ----

SceneLoadOperation::SceneLoadOperation(MemoryLabel label, Scene* scene, const EngineString& levelPath,
                                       LoadSceneMode mode, bool mustCompleteNextFrame)
    : LoadObjectsOperation(label), m_Scene(scene), m_LevelPath(levelPath), m_AwakeQueue(kLabelFile), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    m_Scene->AddReference();
    SetName(levelPath);
}

SceneLoadOperation::~SceneLoadOperation()
{
    m_Scene->Release();
}

void SceneLoadOperation::ReportLoadTimes(float performMs, float integrationMs, float timeSlicedMs, float totalMs)
{
    const SceneLoadTimes times{m_Scene->GetBuildIndex(), performMs, integrationMs, timeSlicedMs, totalMs};
    GetSceneLoadTimingCallbacks().Invoke(&times, m_Scene->GetName().c_str());
}

void SceneLoadOperation::Perform()
{
    if (ISubstanceSystem* substances = GetSubstanceSystem())
        substances->loadCounter.fetch_add(1, std::memory_order_relaxed);
    ObjectStore* store = GetObjectStoreInstance();
    if (store == nullptr)
    {
        SetProgress(0.9f);
        return;
    }
    const EngineString& sharedAssetsPath = m_Scene->GetSharedAssetsPath();

    dynamic_array<InstanceID> preload(kLabelSerialization);
    if (!sharedAssetsPath.empty())
    {
        const InstanceID preloadID = store->GetInstanceIDFromPathAndLocalID(sharedAssetsPath, 1);
        Object* object;
        {
            ObjectMapLock lock;
            object = InstanceIDToObject(preloadID);
        }
        if (object == nullptr)
            object = store->LoadObjectLocked(preloadID);
        if (auto* preloadData = dynamic_cast<PreloadData*>(object))
        {
            for (const PPtr<Object>& asset : preloadData->GetAssets())
                preload.push_back(asset.GetInstanceID());
            if (AssetBundleManager* bundles = GetAssetBundleManager())
                bundles->CollectAndSortPreloadObjects(nullptr, &preloadData->GetDependencies(), preload, false, false);
        }
    }

    EngineString error = store->GetLoadErrorMessage(m_LevelPath);
    if (!error.empty())
        LogMessage(error.c_str(), 0, "", 0, kLogModeError);

    dynamic_array<int64_t> levelObjects(kLabelSerialization);
    dynamic_array<uint32_t> awakePositions(kLabelSerialization);
    bool levelOpens;
    {
        store->Lock();
        levelOpens = store->OpenFile(m_LevelPath) != nullptr;
        dynamic_array<int64_t> localIDs(kLabelSerialization);
        dynamic_array<const TypeRecord*> types(kLabelSerialization);
        if (levelOpens)
            store->GetAllObjectsOfFile(m_LevelPath, localIDs, types);
        const TypeRecord* globalManager = FindTypeByName("GlobalGameManager");
        for (uint32_t i = 0; i < localIDs.size(); ++i)
        {
            const TypeRecord* type = types[i];
            if (type != nullptr && globalManager != nullptr && type->IsDerivedFrom(*globalManager))
                continue;
            if (type != nullptr && !IsPreloadedAssetType(*type))
                awakePositions.push_back(levelObjects.size());
            levelObjects.push_back(localIDs[i]);
        }
        store->Unlock();
    }
    // A missing level file leaves no message of its own: the scene still loads, empty.
    if (error.empty() && !levelOpens)
    {
        EngineString message = FormatString("Unknown error occurred while loading '%s'.", m_LevelPath.c_str());
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
    }

    LoadProgress progress;
    progress.progressOut = GetProgressAddress();
    progress.scale = 0.9f;
    progress.total = float(levelObjects.size() + preload.size());
    progress.callbacks.push_back(GetObjectLoadedCallback());
    store->LoadObjects(preload.data(), preload.size(), progress);

    if (!sharedAssetsPath.empty())
    {
        store->Lock();
        if (AssetFile* level = levelOpens ? store->OpenFile(m_LevelPath) : nullptr)
            level->SetObjectLabel(m_Scene->GetMemoryLabel());
        store->LoadFileObjects(sharedAssetsPath, nullptr, nullptr, -1, false, progress);
        store->Unlock();
    }
    CollectObjectsToIntegrate(*store);

    store->Lock();
    store->SetAbortLoading(false);
    if (levelOpens && !levelObjects.empty())
    {
        if (AssetFile* level = store->OpenFile(m_LevelPath))
            level->SetObjectLabel(m_Scene->GetMemoryLabel());
        dynamic_array<InstanceID> ids(kLabelSerialization);
        ids.resize(levelObjects.size(), 0);
        store->LoadFileObjects(m_LevelPath, levelObjects.data(), ids.data(), int32_t(levelObjects.size()), true,
                               progress);
        dynamic_array<InstanceID> sceneObjects(kLabelSerialization);
        for (uint32_t position : awakePositions)
            sceneObjects.push_back(ids[position]);
        store->MovePendingObjectsToQueue(sceneObjects.data(), sceneObjects.size(), m_AwakeQueue);
        CollectObjectsToIntegrate(*store);
    }
    // Plain files of the data folder close once read; a loaded bundle's files stay open.
    if (!store->IsStreamFileLoaded(m_LevelPath))
        store->UnloadFile(m_LevelPath, false);
    if (!sharedAssetsPath.empty() && !store->IsStreamFileLoaded(sharedAssetsPath))
        store->UnloadFile(sharedAssetsPath, false);
    store->SetAbortLoading(false);
    store->Unlock();
    SetProgress(0.9f);
}

bool SceneLoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!LoadObjectsOperation::IntegrateTimeSliced(budgetMs))
        return false;
    if (m_IntegrationHeld)
        return true;
    if (GetState() == kPerformed)
    {
        // One step between the assets' integration and the scene's activation.
        m_IntegrationHeld = true;
        return false;
    }
    return true;
}

void SceneLoadOperation::IntegrateOnMainThread()
{
    SceneManager* manager = GetSceneManager();
    manager->BeginSceneIntegration(m_Scene);
    LoadObjectsOperation::IntegrateOnMainThread();
    RunPreloadingStatus();
    switch (m_Mode)
    {
    case kLoadSceneSingle:
        IntegrateSingleLoad();
        break;
    case kLoadSceneFirstScene:
        IntegrateSingleLoad();
        RunPreloadingStatus();
        if (Object* physics = GetManagerFromTable(kPhysicsManagerSlot))
            physics->AwakeAfterLoad(0);
        break;
    case kLoadSceneAdditive:
        m_AwakeQueue.RegisterAll();
        AwakeScene();
        RunPreloadingStatus();
        break;
    }
    RunPreloadingStatus();
    manager->FinishSceneLoad(m_Scene, m_Mode);
    if (m_Mode == kLoadSceneFirstScene)
    {
        if (auto* initializers =
                static_cast<RuntimeInitializeOnLoadManager*>(GetManagerFromTable(kRuntimeInitializeOnLoadManagerSlot)))
            initializers->ExecuteInitializeOnLoad(kInitializeOnLoadAfter);
    }
    for (int32_t bucket = 0; bucket < kAwakeBucketCount; ++bucket)
        m_AwakeQueue.ClearBucket(bucket);
    SetProgress(1.0f);
}

void SceneLoadOperation::IntegrateSingleLoad()
{
    dynamic_array<Object*> kept(kLabelTempAlloc);
    {
        AllReferenceCollector collector(kept);
        GetSceneManager()->GetDontDestroyOnLoadScene().ForEachRoot([&collector](Transform& root)
                                                                   { collector.Add(root.GetGameObjectPtr()); });
        collector.Run();
    }
    dynamic_array<InstanceID> keptIDs(kLabelTempAlloc);
    for (Object* object : kept)
        keptIDs.push_back(object->GetInstanceID());
    RunPreloadingStatus();

    Hooks().UnloadSceneObjects();

    for (InstanceID id : keptIDs)
    {
        if (Object* object = InstanceIDToObject(id))
            object->SetMarkedToKeep(false);
    }
    Hooks().ResetInputState();
    m_AwakeQueue.RegisterAll();
    AwakeScene();
    Hooks().PlayerAfterLevelLoad();
    RunPreloadingStatus();
    if (m_Mode == kLoadSceneSingle)
    {
        MessageData data = MessageData::Value(NonObjectTypes::Int, m_Scene->GetBuildIndex());
        SendMessageToAllActiveGameObjects(g_LevelWasLoadedMessage, data);
    }
    GetEngineCallbacks().sceneLoadFinished.Invoke();
    Hooks().LevelWasLoaded();
}

void SceneLoadOperation::AwakeScene()
{
    m_Scene->CollectLevelManagers(&m_AwakeQueue);
    if (m_Mode != kLoadSceneAdditive)
        m_Scene->ActivateLevelManagers();
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.willAwakeSceneObjects.Invoke(*m_Scene, m_AwakeQueue, int32_t(m_Mode));
    m_AwakeQueue.AwakeAllLoaded();
    callbacks.didAwakeSceneObjects.Invoke(*m_Scene, m_AwakeQueue, int32_t(m_Mode));
}

// ---- Requests ----

namespace
{
// The resolution shared by the load and the look-up; false when the request names no scene.
bool ResolveScene(const EngineString& name, int32_t buildIndex, SceneLoadInfo& info)
{
    info = SceneLoadInfo();
    IBuildSettings* settings = GetBuildSettingsInterface();
    const int32_t sceneCount = settings != nullptr ? settings->GetSceneCount() : 0;
    int32_t index = buildIndex;
    if (buildIndex == -1)
    {
        EngineString scenePath;
        EngineString levelPath;
        AssetBundleManager* bundles = GetAssetBundleManager();
        ObjectStore* store = GetObjectStoreInstance();
        if (!name.empty() && bundles != nullptr && store != nullptr &&
            bundles->FindStreamedScene(name, scenePath, levelPath) && store->IsStreamFileLoaded(levelPath))
        {
            info.path = scenePath;
            info.levelPath = levelPath;
            info.sharedAssetsPath = levelPath;
            info.sharedAssetsPath += ".sharedAssets";
            return true;
        }
        index = settings != nullptr && !name.empty() ? settings->FindSceneIndex(name) : -1;
    }
    if (uint32_t(index) < uint32_t(sceneCount))
    {
        info.path = settings->GetScenePathAt(index);
        info.levelPath = settings->GetLevelNameAt(index);
        info.buildIndex = index;
    }
    if (info.path.empty() && info.levelPath.empty())
        return false;
    if (info.buildIndex >= 0)
        info.sharedAssetsPath = FormatString("sharedassets%d.assets", int(info.buildIndex));
    return true;
}
} // namespace

bool GetSceneLoadInfo(const EngineString& name, int32_t buildIndex, SceneLoadInfo& info)
{
    return ResolveScene(name, buildIndex, info);
}

bool IsSceneInLoadedAssetBundle(const EngineString& name)
{
    AssetBundleManager* bundles = GetAssetBundleManager();
    ObjectStore* store = GetObjectStoreInstance();
    EngineString scenePath;
    EngineString levelPath;
    return bundles != nullptr && store != nullptr && bundles->FindStreamedScene(name, scenePath, levelPath) &&
           store->IsStreamFileLoaded(levelPath);
}

SceneLoadOperation* LoadSceneAsyncNameIndex(SceneManager& manager, const EngineString& name, int32_t buildIndex,
                                            bool isAdditive, bool mustCompleteNextFrame)
{
    SceneLoadInfo info;
    if (!ResolveScene(name, buildIndex, info))
    {
        EngineString message;
        if (buildIndex >= 0)
            message = FormatString("Scene with build index: %d couldn't be loaded because it has not been added to "
                                   "the build settings.\nTo add a scene to the build settings use the menu "
                                   "File->Build Settings...",
                                   int(buildIndex));
        else if (!name.empty())
            message = FormatString("Scene '%s' couldn't be loaded because it has not been added to the build "
                                   "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                   "settings use the menu File->Build Settings...",
                                   name.c_str());
        else
            message = FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                                   int(buildIndex));
        LogMessage(message.c_str(), 0, "", 0, kLogModeError);
        return nullptr;
    }
    return manager.LoadSceneAsync(info.path, info.levelPath, info.sharedAssetsPath, GUID(), info.buildIndex,
                                  isAdditive ? kLoadSceneAdditive : kLoadSceneSingle, mustCompleteNextFrame, nullptr);
}

SceneLoadOperation* QueueSceneLoad(Scene* scene, const EngineString& levelPath, LoadSceneMode mode,
                                   bool mustCompleteNextFrame)
{
    auto* operation = VELTO_NEW_ALIGNED(SceneLoadOperation, kLabelFile, 16)(kLabelFile, scene, levelPath, mode,
                                                                            mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    scene->SetLoadingState(kSceneLoading);
    GetSceneManager()->AddLoadingScene(scene);
    // The queue's reference comes on top of the caller's.
    GetPreloadManager().AddToQueue(operation);
    if (mode == kLoadSceneSingle)
    {
        if (UnloadUnusedAssetsOperation* unload = UnloadUnusedAssetsAsync(true))
            unload->Release();
    }
    return operation;
}

SceneLoadOperation* SceneManager::LoadSceneAsync(const EngineString& path, const EngineString& levelPath,
                                                 const EngineString& sharedAssetsPath, const GUID&, int32_t buildIndex,
                                                 LoadSceneMode mode, bool mustCompleteNextFrame, Scene** sceneOut)
{
    Scene* scene = CreateLoadingSceneRecord(path, sharedAssetsPath, buildIndex);
    if (scene == nullptr)
        return nullptr;
    if (sceneOut != nullptr)
        *sceneOut = scene;
    SceneLoadOperation* operation = QueueSceneLoad(scene, levelPath, mode, mustCompleteNextFrame);
    // The list and the operation hold the record now.
    scene->Release();
    return operation;
}

Scene* SceneManager::LoadScene(const EngineString& path, const EngineString& levelPath,
                               const EngineString& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                               LoadSceneMode mode)
{
    Scene* scene = nullptr;
    SceneLoadOperation* operation =
        LoadSceneAsync(path, levelPath, sharedAssetsPath, guid, buildIndex, mode, true, &scene);
    GetPreloadManager().WaitForAllOperations();
    if (operation != nullptr)
        operation->Release();
    return scene;
}

SceneLoadOperation* PlayerLoadFirstScene(bool async)
{
    SceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return nullptr;
    manager->GetDontDestroyOnLoadScene().DetachAllRoots();
    IBuildSettings* settings = GetBuildSettingsInterface();
    const EngineString path = settings != nullptr ? settings->GetScenePathAt(0) : EngineString();
    const EngineString level("level0");
    const EngineString sharedAssets("sharedassets0.assets");
    if (async)
        return manager->LoadSceneAsync(path, level, sharedAssets, GUID(), 0, kLoadSceneFirstScene, false, nullptr);
    manager->LoadScene(path, level, sharedAssets, GUID(), 0, kLoadSceneFirstScene);
    return nullptr;
}
