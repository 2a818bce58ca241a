#pragma once

// Taking assets out of a loaded bundle by name and managed type, at once or through an
// AssetBundleRequest run by the preload manager. Both choose the same objects: the container entries
// of the name whose stored class matches the type (MonoBehaviour entries always stay candidates: their
// script class is known only once loaded), each with its preload slice completed by the bundles it
// depends on. Managed classes are the scripting layer's class pointers, matched through its bridge.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManager.h"
#include "Runtime/Loading/LoadObjectsOperation.h"

class Object;

struct AssetSelection
{
    // Container order.
    dynamic_array<InstanceID> candidates{kLabelDynamicArray};
    // Ascending, each once: preload slices of candidates not in memory.
    dynamic_array<InstanceID> toLoad{kLabelDynamicArray};
    // Collection order: preload slices of candidates in memory.
    dynamic_array<InstanceID> alreadyLoaded{kLabelDynamicArray};
};

// With firstOnly the walk stops after the first entry whose stored class matches.
void CollectAssetObjects(const AssetBundle& bundle, AssetBundle::AssetRange range, void* requestedClass, bool firstOnly,
                         AssetSelection& selection);
// The list's closure across the bundle's dependencies in loading order; what is not in memory is loaded.
void LoadPreloadList(const AssetBundle& bundle, dynamic_array<InstanceID>& ids, bool scriptsOnly);
// Appends every loaded candidate whose object's managed class matches.
void LoadAssetsFromRange(const AssetBundle& bundle, AssetBundle::AssetRange range, void* requestedClass,
                         dynamic_array<Object*>& objects, bool firstOnly);
Object* LoadAsset(const AssetBundle& bundle, const EngineString& name, void* requestedClass);
// The empty name takes every asset.
void LoadAssetWithSubAssets(const AssetBundle& bundle, const EngineString& name, void* requestedClass,
                            dynamic_array<Object*>& objects);
Object* GetMainAsset(const AssetBundle& bundle);

// Whether an engine class's managed class, or a live object's, is the class or derives from it.
bool EngineTypeMatchesManagedClass(const TypeRecord& type, void* requestedClass);
bool ObjectMatchesManagedClass(Object& object, void* requestedClass);

class AssetBundleRequest : public LoadObjectsOperation, public IAssetLoadRequest
{
public:
    // Selects at once; an empty name selects every asset. Registered with the bundle registry while it lives.
    AssetBundleRequest(MemoryLabel label, AssetBundle* bundle, const EngineString& name, void* requestedClass,
                       bool withSubAssets);
    ~AssetBundleRequest() override;

    void Perform() override;

    // Before completion this waits for every queued preload operation.
    void GetResults(dynamic_array<Object*>& objects, bool firstOnly);
    Object* GetAsset();
    void GetAllAssets(dynamic_array<Object*>& objects) { GetResults(objects, false); }

    bool IsRequestDone() const override { return IsDone(); }
    void AppendHeldObjects(dynamic_array<InstanceID>& ids) const override;

    const AssetSelection& GetSelection() const { return m_Selection; }

private:
    InstanceID m_BundleInstanceID = 0;
    EngineString m_BundleName{kLabelString};
    EngineString m_AssetName{kLabelString};
    void* m_RequestedClass = nullptr;
    AssetSelection m_Selection;
};

// The creator's reference of a new request (label "File"): queued when something is to be loaded,
// else done at once.
AssetBundleRequest* LoadAssetAsync(AssetBundle* bundle, const EngineString& name, void* requestedClass,
                                   bool withSubAssets);
