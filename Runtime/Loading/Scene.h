#pragma once

// The run-time record of one scene: the level it names (path, name, build index), its loading state,
// its root transforms (linked through each root's own list node) and the ids of its four level
// managers (manager-table slots 24 to 27). Records are reference counted: the scene list, the list of
// loading scenes and a pending load each hold one. Main thread, apart from the count and the label and
// shared-assets path a load reads on the loading thread.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Transform/Transform.h"

#include <atomic>
#include <cstdint>

class AwakeQueue;
class Object;
class UnusedAssetScan;

enum SceneLoadingState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

constexpr int32_t kFirstLevelManagerSlot = 24;
constexpr int32_t kLevelManagerCount = 4;

class Scene
{
public:
    Scene(InstanceID handle, MemoryLabel label, const EngineString& path, const EngineString& sharedAssetsPath,
          const GUID& guid, int32_t buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A record allocated under the label, with one reference.
    static Scene* Create(MemoryLabel label, const EngineString& path, const EngineString& sharedAssetsPath,
                         int32_t buildIndex);
    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys and frees the record.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    InstanceID GetHandle() const { return m_Handle; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    const EngineString& GetPath() const { return m_Path; }
    // Also derives the name: the last component without its extension.
    void SetPath(const EngineString& path);
    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name) { m_Name = name; }
    const EngineString& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadingState GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(SceneLoadingState state) { m_LoadingState = state; }
    bool IsLoaded() const { return m_LoadingState == kSceneLoaded; }

    // ---- Roots ----
    // Appends the transform unless it is a root of any scene already; tells list 7 of a new root.
    void AddRoot(Transform& transform);
    // Unlinks the transform when it is in a list; always clears its scene.
    static void RemoveRoot(Transform& transform);
    uint32_t GetRootCount() const;
    Transform* GetFirstRoot() const;
    // Visits the roots in list order; visit must not change the list.
    template <typename Visit>
    void ForEachRoot(Visit&& visit) const
    {
        for (const SceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
            visit(*link->owner);
    }
    // Unlinks every root, destroying nothing.
    void DetachAllRoots();
    // Destroys the game object of each root; a root that refuses destruction is unlinked and passed over.
    void DestroyRootGameObjects();
    // The source's roots join the end of this list, in order, with this scene as theirs.
    void TakeRootsOf(Scene& source);

    // ---- Level managers (slot 24 to 27) ----
    InstanceID GetLevelManagerID(int32_t slot) const { return m_LevelManagers[slot - kFirstLevelManagerSlot]; }
    // The live or loaded manager of the slot, or null.
    Object* GetLevelManager(int32_t slot) const;
    bool IsLevelManager(const Object* object) const;
    // Each slot that resolves goes into the manager table; the others leave their table entry alone.
    void ActivateLevelManagers() const;
    void DestroyLevelManagers();
    void MarkLevelManagersReachable(UnusedAssetScan& scan) const;
    // The awake queue's first bucket gives each slot its manager (the first of its exact class); a slot
    // still without one gets a fresh default manager named after its class. Null: defaults only.
    void CollectLevelManagers(const AwakeQueue* queue);
    void CreateDefaultLevelManagers() { CollectLevelManagers(nullptr); }

private:
    // Links an unlinked transform at the end of the list, with this scene as its scene.
    void AppendLink(Transform& transform);

    MemoryLabel m_Label;
    std::atomic<int32_t> m_RefCount{1};
    InstanceID m_Handle;
    EngineString m_Path;
    EngineString m_Name;
    EngineString m_SharedAssetsPath;
    GUID m_GUID;
    int32_t m_BuildIndex;
    SceneLoadingState m_LoadingState = kSceneNotLoaded;
    InstanceID m_LevelManagers[kLevelManagerCount] = {0, 0, 0, 0};
    // The list head; its owner stays null.
    SceneRootLink m_Roots;
};
