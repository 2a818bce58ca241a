#pragma once

// The list of scenes, the active scene and the "DontDestroyOnLoad" scene, with the bookkeeping scene
// loads need (loading scenes, the stack of scenes being integrated, the release of old scenes in a
// single-mode load). It answers the object model's scene questions (ISceneManager) while it exists,
// tells other modules of scene events through EngineCallbacks and tells scripts through the managed
// SceneManager's static methods. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Loading/Scene.h"
#include "Runtime/Objects/GameObjects/ISceneManager.h"

#include <cstdint>

class SceneUnloadOperation;
class SceneLoadOperation;

enum LoadSceneMode : int32_t
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadSceneFirstScene = 2,
};

class SceneManager : public ISceneManager
{
public:
    SceneManager();
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // ---- ISceneManager ----
    ::Scene* GetScene(TransformBase& transform) override;
    uint64_t GetCullSceneMask(const ::Scene& scene) override;
    void AddSceneRoot(::Scene& scene, TransformBase& root) override;
    void RemoveSceneRoot(TransformBase& root) override;
    // The top of the integration stack, or null.
    ::Scene* GetIntegratingScene() override;
    // The active scene, else the scene being integrated, else null.
    ::Scene* GetActiveScene() override;

    // ---- Lookups; the scene list holds every record in creation order, whatever its state ----
    uint32_t GetSceneCount() const { return m_Scenes.size(); }
    ::Scene* GetSceneAt(uint32_t index) const { return index < m_Scenes.size() ? m_Scenes[index] : nullptr; }
    // The list's scenes, then "DontDestroyOnLoad".
    virtual ::Scene* GetSceneByHandle(InstanceID handle);
    // ASCII letter case ignored: a name holding "/" against the whole name, any other against the part
    // after the name's last "/" (the whole name when it has none).
    ::Scene* GetSceneByName(const char* name) const;
    // Byte for byte.
    ::Scene* GetSceneByPath(const char* path) const;
    ::Scene* GetSceneByBuildIndex(int32_t index) const;
    void CollectScenesInUse(dynamic_array<::Scene*>& scenes) const;
    ::Scene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoadScene; }
    bool IsInSceneList(const ::Scene* scene) const;

    // ---- Changes ----
    // Only a Loaded scene that is not active already.
    bool SetActiveScene(::Scene* scene);
    // A new Loaded scene with default level managers.
    ::Scene* CreateScene();
    // The player's empty first scene, made active.
    ::Scene* CreateInitialScene();
    bool CanUnloadScene(::Scene* scene);
    bool UnloadScene(::Scene* scene);
    // The queued operation (the caller's reference), or null when the scene may not be unloaded.
    SceneUnloadOperation* UnloadSceneAsync(::Scene* scene);
    void UnloadSceneContents(::Scene* scene);
    bool RemoveScene(::Scene* scene);
    virtual void MergeScenes(::Scene* source, ::Scene* destination);
    // A root game object (or a component of one) moves to "DontDestroyOnLoad".
    bool DontDestroyOnLoad(Object* object);

    // ---- Load bookkeeping ----
    // The record of a load, appended to the list; the caller holds the creation reference.
    ::Scene* CreateLoadingSceneRecord(const EngineString& path, const EngineString& sharedAssetsPath,
                                      int32_t buildIndex);
    void AddLoadingScene(::Scene* scene);
    void BeginSceneIntegration(::Scene* scene);
    void FinishSceneLoad(::Scene* scene, LoadSceneMode mode);
    // After a single-mode load destroyed the old objects: every scene but the Loading ones leaves.
    void ReleaseLoadedScenes();
    // The player's quit: the queued loads' scenes are unloaded.
    void UnloadLoadingScenes();
    uint32_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }

    // ---- Scene loading; see SceneLoading.h ----
    SceneLoadOperation* LoadSceneAsync(const EngineString& path, const EngineString& levelPath,
                                       const EngineString& sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                       LoadSceneMode mode, bool mustCompleteNextFrame, ::Scene** scene);
    // Loads at once (every queued operation completes first); the scene is Loaded on return.
    ::Scene* LoadScene(const EngineString& path, const EngineString& levelPath, const EngineString& sharedAssetsPath,
                       const GUID& guid, int32_t buildIndex, LoadSceneMode mode);

private:
    void ChangeActiveScene(::Scene* previous, ::Scene* next);

    dynamic_array<::Scene*> m_Scenes;
    dynamic_array<::Scene*> m_LoadingScenes;
    ::Scene* m_ActiveScene = nullptr;
    dynamic_array<::Scene*> m_IntegrationStack;
    ::Scene* m_DontDestroyOnLoadScene;
};

// Made by CreateSceneManager (engine start), which installs it as the object model's scene interface;
// DestroySceneManager removes and frees it.
SceneManager* GetSceneManager();
void CreateSceneManager();
void DestroySceneManager();

// The asynchronous unload: nothing on the loading thread, the unload in the main thread's integration
// order.
class SceneUnloadOperation : public PreloadOperation
{
public:
    SceneUnloadOperation(MemoryLabel label, ::Scene* scene);
    void Perform() override {}
    void IntegrateOnMainThread() override;
    InstanceID GetSceneHandle() const { return m_SceneHandle; }

private:
    InstanceID m_SceneHandle;
};
