#pragma once

// The process-wide registry of loaded asset bundles: bundles by bundle name (a sorted array), streamed
// scenes by path and by scene name (xxHash32 dense hash maps), and the asset load requests in flight.
// It keeps plain pointers and owns no bundle. Every table is read under the shared lock and changed
// under the exclusive one; the lock is taken before the object map's, never after it.
//
// It also gathers the objects a load needs across bundles: an asset's preload slice names objects that
// may live in the bundles it depends on, whose own slices are followed in turn.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/SharedString.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/PPtr.h"

#include <sparsehash/dense_hash_map>
#include <sparsehash/dense_hash_set>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// What the registry asks of an asset load request in flight.
class IAssetLoadRequest
{
public:
    virtual ~IAssetLoadRequest() = default;
    virtual bool IsRequestDone() const = 0;
    // Appends the ids of both of the request's object lists.
    virtual void AppendHeldObjects(dynamic_array<InstanceID>& ids) const = 0;
};

// xxHash32 of the bytes, seed 0x8F37154B.
struct ScenePathHash
{
    size_t operator()(const EngineString& key) const;
};

class AssetBundleManager
{
public:
    using DependencyNames = AssetBundle::DependencyNames;
    using BundleEntry = std::pair<SharedString, AssetBundle*>;
    using BundleList = std::vector<BundleEntry, LabelledStlAllocator<BundleEntry, kLabelManager>>;

    // The ten characters file names avoid: the deleted key of the scene maps.
    static const char* const kReservedSceneKey;

    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterAssetBundle(AssetBundle* bundle);
    // Removes the name's pair (whichever bundle it holds) and this bundle's scenes; null does nothing.
    void UnregisterAssetBundle(AssetBundle* bundle);
    // Removes every entry that holds this pointer, and only those: run when a bundle is destroyed.
    void ForgetAssetBundle(const AssetBundle* bundle);

    // The caller holds the lock. Leaves both outputs untouched when nothing is found; a name found in a
    // bundle none of whose paths matches sets the bundle only.
    void FindSceneBundle(const EngineString& scene, AssetBundle*& bundle, EngineString& scenePath) const;
    // True when a loaded bundle holds the scene and its archive's directory lists a file; the level
    // path is then "archive:/", the first file's mount prefix, "BuildPlayer-" and the scene name.
    bool FindStreamedScene(const EngineString& scene, EngineString& scenePath, EngineString& levelPath);
    void GetLoadedAssetBundles(BundleList& bundles);
    // The bundle registered under the name, or null; the caller holds the lock.
    AssetBundle* FindLoadedBundle(const char* name) const;

    void RegisterLoadRequest(IAssetLoadRequest* request);
    void UnregisterLoadRequest(IAssetLoadRequest* request);
    // Appends, ascending and each once, the objects held by the finished requests.
    void CollectLoadRequestObjects(dynamic_array<InstanceID>& ids);

    // Replaces the list with everything reachable from it through the preload slices of the bundle and
    // the bundles named as dependencies, ascending. Objects in memory are kept and not followed. Pass
    // lockHeld when holding the lock shared: it is not re-entrant.
    void CollectPreloadClosure(const AssetBundle* bundle, const DependencyNames* dependencies,
                               dynamic_array<InstanceID>& ids, bool lockHeld);
    // MonoScripts first, then by file index (objects of no file first) and local id; with scriptsOnly
    // only the MonoScripts stay.
    void SortForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly);
    void CollectAndSortPreloadObjects(const AssetBundle* bundle, const DependencyNames* dependencies,
                                      dynamic_array<InstanceID>& ids, bool scriptsOnly, bool lockHeld);
    // Under the shared lock; a bundle no longer loaded warns and leaves the list unchanged.
    void CollectPreloadObjectsOfBundle(PPtr<AssetBundle> bundle, dynamic_array<InstanceID>& ids, bool scriptsOnly);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    struct SceneKeyEqual
    {
        bool operator()(const EngineString& a, const EngineString& b) const
        {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
        }
    };
    struct RequestHash
    {
        size_t operator()(const IAssetLoadRequest* request) const
        {
            return size_t(uint32_t(uintptr_t(request)) * 0x5497FDB5u);
        }
    };
    using SceneMap =
        google::dense_hash_map<EngineString, AssetBundle*, ScenePathHash, SceneKeyEqual,
                               LabelledStlAllocator<std::pair<const EngineString, AssetBundle*>, kLabelManager>>;
    using RequestSet = google::dense_hash_set<IAssetLoadRequest*, RequestHash, std::equal_to<IAssetLoadRequest*>,
                                              LabelledStlAllocator<IAssetLoadRequest*, kLabelManager>>;

    BundleList::iterator LowerBound(const char* name);
    static bool IsUsableSceneKey(const EngineString& key);

    BundleList m_LoadedBundles;
    SceneMap m_ScenesByPath;
    SceneMap m_ScenesByName;
    RequestSet m_LoadRequests;
    // Mirrors the set's size for the test made without the lock.
    std::atomic<uint32_t> m_LoadRequestCount{0};
    mutable ReadWriteLock m_Lock;
};

// Null before start-up and after clean-up.
AssetBundleManager* GetAssetBundleManager();
// Made and destroyed by the start-up and shut-down pass (order 1); tests call them directly. Creating
// keeps an existing instance; destroying touches none of the bundles still registered.
void CreateAssetBundleManager();
void DestroyAssetBundleManager();

// The scene name of a path: its last component without extension.
EngineString SceneNameOfPath(const EngineString& path);
