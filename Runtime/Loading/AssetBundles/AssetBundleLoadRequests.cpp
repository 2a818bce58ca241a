#include "Runtime/Loading/AssetBundles/AssetBundleLoadRequests.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

#include <algorithm>

namespace
{
constexpr int32_t kMonoBehaviourTypeID = 114;

bool IsLive(InstanceID id)
{
    return InstanceIDToObjectLocked(id, true) != nullptr;
}

void LoadMissing(const dynamic_array<InstanceID>& ids)
{
    for (InstanceID id : ids)
    {
        if (id != 0 && !IsLive(id))
            LoadPersistentObject(id);
    }
}

void AppendSlice(const AssetBundle& bundle, const AssetInfo& info, dynamic_array<InstanceID>& ids)
{
    int32_t end = info.preloadIndex + info.preloadSize;
    for (int32_t i = info.preloadIndex; i < end && i < int32_t(bundle.m_PreloadTable.size()); ++i)
        ids.push_back(bundle.m_PreloadTable[i].GetInstanceID());
}

// Each candidate's object, in order, that matches; stops after the first with firstOnly.
void AppendMatchingObjects(const dynamic_array<InstanceID>& candidates, void* requestedClass,
                           dynamic_array<Object*>& objects, bool firstOnly)
{
    for (InstanceID id : candidates)
    {
        Object* object = IdToObject(id, true);
        if (object == nullptr || !ObjectMatchesManagedClass(*object, requestedClass))
            continue;
        objects.push_back(object);
        if (firstOnly)
            return;
    }
}
} // namespace

bool EngineTypeMatchesManagedClass(const TypeRecord& type, void* requestedClass)
{
    IScriptBridge* bridge = GetScriptBridge();
    if (bridge == nullptr)
        return false;
    void* managedClass = bridge->GetManagedClassForEngineType(type);
    return managedClass != nullptr && bridge->ManagedClassIsSubclassOf(managedClass, requestedClass);
}

bool ObjectMatchesManagedClass(Object& object, void* requestedClass)
{
    IScriptBridge* bridge = GetScriptBridge();
    // An object scripts cannot see is no result.
    if (bridge == nullptr || bridge->GetOrCreateManagedWrapper(&object) == nullptr)
        return false;
    void* managedClass = bridge->GetBehaviourManagedClass(&object);
    if (managedClass == nullptr)
        managedClass = bridge->GetManagedClassForEngineType(*object.GetType());
    return managedClass != nullptr && bridge->ManagedClassIsSubclassOf(managedClass, requestedClass);
}

void CollectAssetObjects(const AssetBundle& bundle, AssetBundle::AssetRange range, void* requestedClass, bool firstOnly,
                         AssetSelection& selection)
{
    for (const AssetBundle::AssetMap::value_type& entry : range)
    {
        InstanceID asset = entry.second.asset.GetInstanceID();
        const TypeRecord* type = bundle.FindStoredType(asset);
        if (type == nullptr || type->factory == nullptr)
            continue;
        bool matches = EngineTypeMatchesManagedClass(*type, requestedClass);
        if (!matches && type->persistentTypeID != kMonoBehaviourTypeID)
            continue;
        selection.candidates.push_back(asset);
        AppendSlice(bundle, entry.second, IsLive(asset) ? selection.alreadyLoaded : selection.toLoad);
        if (matches && firstOnly)
            break;
    }
    dynamic_array<InstanceID>& toLoad = selection.toLoad;
    std::sort(toLoad.begin(), toLoad.end());
    toLoad.resize(uint32_t(std::unique(toLoad.begin(), toLoad.end()) - toLoad.begin()));
}

void LoadPreloadList(const AssetBundle& bundle, dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->CollectAndSortPreloadObjects(&bundle, &bundle.m_Dependencies, ids, scriptsOnly, false);
    LoadMissing(ids);
}

void LoadAssetsFromRange(const AssetBundle& bundle, AssetBundle::AssetRange range, void* requestedClass,
                         dynamic_array<Object*>& objects, bool firstOnly)
{
    AssetSelection selection;
    CollectAssetObjects(bundle, range, requestedClass, firstOnly, selection);
    // Scripts first, so that behaviours read with their classes known.
    dynamic_array<InstanceID> scripts(selection.toLoad);
    LoadPreloadList(bundle, scripts, true);
    LoadMissing(selection.candidates);
    dynamic_array<InstanceID> all(selection.toLoad);
    LoadPreloadList(bundle, all, false);
    // The candidates were cut after the first type match already.
    AppendMatchingObjects(selection.candidates, requestedClass, objects, false);
}

Object* LoadAsset(const AssetBundle& bundle, const EngineString& name, void* requestedClass)
{
    dynamic_array<Object*> objects(kLabelTempAlloc);
    LoadAssetsFromRange(bundle, bundle.FindAssetsByName(name), requestedClass, objects, true);
    return objects.empty() ? nullptr : objects[0];
}

void LoadAssetWithSubAssets(const AssetBundle& bundle, const EngineString& name, void* requestedClass,
                            dynamic_array<Object*>& objects)
{
    AssetBundle::AssetRange range = name.empty() ? bundle.GetAllAssets() : bundle.FindAssetsByName(name);
    LoadAssetsFromRange(bundle, range, requestedClass, objects, false);
}

Object* GetMainAsset(const AssetBundle& bundle)
{
    InstanceID asset = bundle.m_MainAsset.asset.GetInstanceID();
    if (asset != 0 && IsLive(asset))
        return IdToObject(asset, false);
    if (asset != 0 || bundle.m_MainAsset.preloadSize != 0)
    {
        dynamic_array<InstanceID> slice(kLabelTempAlloc);
        AppendSlice(bundle, bundle.m_MainAsset, slice);
        dynamic_array<InstanceID> scripts(slice);
        LoadPreloadList(bundle, scripts, true);
        if (asset != 0 && !IsLive(asset))
            LoadPersistentObject(asset);
        LoadPreloadList(bundle, slice, false);
    }
    return asset != 0 ? IdToObject(asset, true) : nullptr;
}

// ---- AssetBundleRequest ----

AssetBundleRequest::AssetBundleRequest(MemoryLabel label, AssetBundle* bundle, const EngineString& name,
                                       void* requestedClass, bool withSubAssets)
    : LoadObjectsOperation(label), m_AssetName(name), m_RequestedClass(requestedClass)
{
    if (bundle != nullptr)
    {
        m_BundleInstanceID = bundle->GetInstanceID();
        m_BundleName = bundle->m_AssetBundleName.c_str();
    }
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RegisterLoadRequest(this);
    auto* live = static_cast<AssetBundle*>(InstanceIDToObjectLocked(m_BundleInstanceID, true));
    if (m_BundleInstanceID != 0 && live != nullptr && live->IsDerivedFrom(AssetBundle::s_Type))
    {
        AssetBundle::AssetRange range = name.empty() ? live->GetAllAssets() : live->FindAssetsByName(name);
        CollectAssetObjects(*live, range, requestedClass, !withSubAssets, m_Selection);
    }
    else
        LogMessage(FormatString("AssetBundleRequest won't complete. Asset bundle %s was already unloaded.",
                                m_BundleName.c_str())
                       .c_str(),
                   0, "", 0, kLogModeWarning);
}

AssetBundleRequest::~AssetBundleRequest()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->UnregisterLoadRequest(this);
}

void AssetBundleRequest::Perform()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
    {
        PPtr<AssetBundle> bundle = PPtr<AssetBundle>::FromInstanceID(m_BundleInstanceID);
        manager->CollectPreloadObjectsOfBundle(bundle, m_Selection.toLoad, false);
        manager->CollectPreloadObjectsOfBundle(bundle, m_Selection.alreadyLoaded, false);
    }
    GetInstanceIDs() = m_Selection.toLoad;
    LoadObjectsOperation::Perform();
}

void AssetBundleRequest::GetResults(dynamic_array<Object*>& objects, bool firstOnly)
{
    objects.clear();
    if (!IsDone())
        GetPreloadManager().WaitForAllOperations();
    AppendMatchingObjects(m_Selection.candidates, m_RequestedClass, objects, firstOnly);
}

Object* AssetBundleRequest::GetAsset()
{
    dynamic_array<Object*> objects(kLabelTempAlloc);
    GetResults(objects, true);
    return objects.empty() ? nullptr : objects[0];
}

void AssetBundleRequest::AppendHeldObjects(dynamic_array<InstanceID>& ids) const
{
    for (InstanceID id : m_Selection.toLoad)
        ids.push_back(id);
    for (InstanceID id : m_Selection.alreadyLoaded)
        ids.push_back(id);
}

AssetBundleRequest* LoadAssetAsync(AssetBundle* bundle, const EngineString& name, void* requestedClass,
                                   bool withSubAssets)
{
    auto* request = VELTO_NEW(AssetBundleRequest, kLabelFile)(kLabelFile, bundle, name, requestedClass, withSubAssets);
    if (!request->GetSelection().toLoad.empty())
        GetPreloadManager().AddToQueue(request);
    else
        request->CompleteImmediately();
    return request;
}
