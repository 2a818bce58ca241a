#pragma once

// Loading a scene: a request by name or build index resolves to the scene's path, its level file and
// its shared-assets file; a SceneLoadOperation reads both on the loading thread (the shared-assets
// file's preload table first) and integrates them on the main thread. A single-mode load destroys the
// old scenes' objects, keeping what the "DontDestroyOnLoad" scene reaches; an additive load joins the
// loaded scenes; the first-scene load is the player's scene 0.

#include "Runtime/Core/Registries/CallbackList.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/SceneManager.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

#include <cstdint>

struct SceneLoadInfo
{
    EngineString path;
    EngineString levelPath;
    EngineString sharedAssetsPath;
    int32_t buildIndex = -1;
};

// What the player does around a load, installed by the player (InstallSceneLoadHooks). Without hooks the
// old scenes' objects go through UnloadSceneObjectsKeepingFlagged and the rest does nothing.
class ISceneLoadHooks
{
public:
    virtual ~ISceneLoadHooks() = default;
    // Destroys the old scenes' objects, releases the old scene records and reports the time taken.
    virtual void UnloadSceneObjects() { UnloadSceneObjectsKeepingFlagged(); }
    // After the new objects are awake.
    virtual void PlayerAfterLevelLoad() {}
    virtual void ResetInputState() {}
    // The time manager's note that a level finished loading.
    virtual void LevelWasLoaded() {}

    // Every game object that is neither persistent nor marked to keep is destroyed (roots first), the
    // scene manager releases the old scenes, list 3 runs, and "UnloadTime: %f ms\n" is printed.
    static void UnloadSceneObjectsKeepingFlagged();
};

void InstallSceneLoadHooks(ISceneLoadHooks* hooks);
ISceneLoadHooks* GetSceneLoadHooks();

// The times of one load for the timing callbacks (analytics), in milliseconds.
struct SceneLoadTimes
{
    int32_t buildIndex;
    float performMs;
    float integrationMs;
    float timeSlicedMs;
    float totalMs;
};
// Called after each scene load integrated, with its times and the scene's name.
CallbackList<const SceneLoadTimes*, const char*>& GetSceneLoadTimingCallbacks();

class SceneLoadOperation : public LoadObjectsOperation
{
public:
    SceneLoadOperation(MemoryLabel label, ::Scene* scene, const EngineString& levelPath, LoadSceneMode mode,
                       bool mustCompleteNextFrame);
    ~SceneLoadOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void ReportLoadTimes(float performMs, float integrationMs, float timeSlicedMs, float totalMs) override;
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateOnMainThread() override;
    bool MustCompleteImmediately() override { return m_MustCompleteNextFrame; }
    EngineString GetDebugName() override { return m_LevelPath; }

    ::Scene* GetScene() const { return m_Scene; }
    LoadSceneMode GetMode() const { return m_Mode; }

private:
    void IntegrateSingleLoad();
    void AwakeScene();

    ::Scene* m_Scene;
    EngineString m_LevelPath;
    AwakeQueue m_AwakeQueue;
    LoadSceneMode m_Mode;
    bool m_AllowSceneActivation = true;
    bool m_IntegrationHeld = false;
    bool m_MustCompleteNextFrame;
};

// The scene a request names, without loading; false when it names none.
bool GetSceneLoadInfo(const EngineString& name, int32_t buildIndex, SceneLoadInfo& info);
// The back end of the scripts' asynchronous scene load: null (and one logged error) for a request that
// names no scene; otherwise the operation with the caller's reference.
SceneLoadOperation* LoadSceneAsyncNameIndex(SceneManager& manager, const EngineString& name, int32_t buildIndex,
                                            bool isAdditive, bool mustCompleteNextFrame);
// Whether a loaded streamed-scene asset bundle holds the scene and its file is open.
bool IsSceneInLoadedAssetBundle(const EngineString& name);
// Queues the load of the scene record (Loading from now on); a single-mode load queues an unused-asset
// collection behind it.
SceneLoadOperation* QueueSceneLoad(::Scene* scene, const EngineString& levelPath, LoadSceneMode mode,
                                   bool mustCompleteNextFrame);

// The player's first scene: "DontDestroyOnLoad" roots detached, scene 0 of the build settings loaded in
// first-scene mode, at once or, with async, as the returned operation (the caller's reference).
SceneLoadOperation* PlayerLoadFirstScene(bool async);
