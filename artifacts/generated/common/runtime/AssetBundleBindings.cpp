// VeltoEngine.AssetBundle, AssetBundleCreateRequest, AssetBundleRequest and AssetBundleManifest: bundles
// loaded from files and memory, at once or through request objects, their assets, their unloading, and
// the manifest's queries. Request objects hold the creator's reference of their native operation.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadRequests.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/CorlibClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <vector>

namespace
{
constexpr const char* kStreamedSceneBundle = "This method cannot be used on a streamed scene AssetBundle.";

// A new managed request around the operation, which keeps the creator's reference; without the
// managed class that reference is released.
MonoObject* WrapOperation(MonoClass* requestClass, AsyncOperation* operation)
{
    if (requestClass == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    MonoObject* request = CreateManagedObject(requestClass);
    SetManagedObjectNativePointer(request, operation);
    return request;
}

MonoClass* CreateRequestClass()
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    return classes != nullptr ? classes->assetBundleCreateRequest : nullptr;
}

MonoClass* AssetRequestClass()
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    return classes != nullptr ? classes->assetBundleRequest : nullptr;
}

template <class Operation>
Operation& RequireOperation(MonoObject* request)
{
    return static_cast<Operation&>(RequireNativeRecord<AsyncOperation>(request));
}

MonoArray* StringVectorToManagedArray(const std::vector<EngineString>& names)
{
    MonoArray* array = CreateManagedArray(GetCorlibClasses().string, sizeof(MonoObject*), uint32_t(names.size()));
    for (uint32_t i = 0; i < names.size(); ++i)
        ManagedArraySetElement(array, int32_t(i), reinterpret_cast<MonoObject*>(ToManagedString(names[i])));
    return array;
}

MonoArray* ObjectVectorToManagedArray(const dynamic_array<Object*>& objects)
{
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(objects.size());
    for (Object* object : objects)
        wrappers.push_back(ToManagedObject(object));
    return CreateManagedArrayOfObjects(wrappers.data(), uint32_t(wrappers.size()),
                                       GetManagedClassForEngineType(Object::s_Type));
}

MonoObject* FinishSynchronousLoad(AssetBundleLoadOperation& operation)
{
    AssetBundle* bundle = GetLoadedAssetBundle(operation);
    operation.Release();
    return ToManagedObject(bundle);
}

// The four name-based asset loads refuse a scene bundle before they look at the name.
AssetBundle& RequireAssetBundleOfAssets(MonoObject* self)
{
    AssetBundle& bundle = RequireNativeObject<AssetBundle>(self);
    if (bundle.m_IsStreamedSceneAssetBundle)
        RaiseInvalidOperationException("%s", kStreamedSceneBundle);
    return bundle;
}

// ---- AssetBundleCreateRequest ----

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    auto* operation = &RequireOperation<AssetBundleLoadOperation>(self);
    while (!operation->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        operation = &RequireOperation<AssetBundleLoadOperation>(self);
    }
    return ToManagedObject(GetLoadedAssetBundle(*operation));
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(MonoObject* self)
{
    RequireOperation<AssetBundleLoadOperation>(self).SetCheckCompatibility(false);
}

// ---- AssetBundleRequest ----

MonoObject* AssetBundleRequest_get_asset(MonoObject* self)
{
    return ToManagedObject(RequireOperation<AssetBundleRequest>(self).GetAsset());
}

MonoArray* AssetBundleRequest_get_allAssets(MonoObject* self)
{
    dynamic_array<Object*> objects(kLabelTempAlloc);
    RequireOperation<AssetBundleRequest>(self).GetAllAssets(objects);
    return ObjectVectorToManagedArray(objects);
}

// ---- AssetBundle: loading ----

void AssetBundle_UnloadAllAssetBundles(ManagedBool unloadAllObjects)
{
    UnloadAllAssetBundles(FromManagedBool(unloadAllObjects));
}

MonoArray* AssetBundle_GetAllLoadedAssetBundles_Internal()
{
    AssetBundleManager::BundleList bundles;
    GetAllLoadedAssetBundles(bundles);
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(bundles.size());
    for (const AssetBundleManager::BundleEntry& entry : bundles)
        wrappers.push_back(ToManagedObject(entry.second));
    return CreateManagedArrayOfObjects(wrappers.data(), uint32_t(wrappers.size()),
                                       GetManagedClassForEngineType(AssetBundle::s_Type));
}

AssetBundleLoadFromFileOperation* MakeFileOperation(MemoryLabel label, MonoString* path, uint32_t crc, uint64_t offset)
{
    auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, label)(label);
    operation->SetExpectedCRC(crc);
    operation->SetPath(ToEngineString(path));
    operation->SetOffset(offset);
    return operation;
}

MonoObject* AssetBundle_LoadFromFileAsync(MonoString* path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileOperation* operation = MakeFileOperation(kLabelDefault, path, crc, offset);
    // Made before the data stage starts: a request that cannot be made stops nothing half-way.
    MonoObject* request = WrapOperation(CreateRequestClass(), operation);
    if (request != nullptr)
        operation->StartAsync();
    else
        operation->Release();
    return request;
}

MonoObject* AssetBundle_LoadFromFile(MonoString* path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileOperation* operation = MakeFileOperation(kLabelTempAlloc, path, crc, offset);
    operation->LoadNow();
    return FinishSynchronousLoad(*operation);
}

MonoObject* AssetBundle_LoadFromMemoryAsync(MonoArray* binary, uint32_t crc)
{
    if (binary == nullptr)
        return nullptr;
    auto* operation = VELTO_NEW(AssetBundleLoadFromMemoryOperation, kLabelDefault)(kLabelDefault);
    operation->SetExpectedCRC(crc);
    MonoObject* request = WrapOperation(CreateRequestClass(), operation);
    if (request != nullptr)
        operation->LoadAsync(ManagedArrayFirstElementAddress(binary), ManagedArrayLength(binary));
    else
        operation->Release();
    return request;
}

MonoObject* AssetBundle_LoadFromMemory(MonoArray* binary, uint32_t crc)
{
    if (binary == nullptr)
        return nullptr;
    auto* operation = VELTO_NEW(AssetBundleLoadFromMemoryOperation, kLabelTempAlloc)(kLabelTempAlloc);
    operation->SetExpectedCRC(crc);
    operation->LoadNow(ManagedArrayFirstElementAddress(binary), ManagedArrayLength(binary));
    return FinishSynchronousLoad(*operation);
}

// ---- AssetBundle: the bundle's entries ----

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    return ToManagedObject(GetMainAsset(RequireNativeObject<AssetBundle>(self)));
}

ManagedBool AssetBundle_get_isStreamedSceneAssetBundle(MonoObject* self)
{
    return ToManagedBool(RequireNativeObject<AssetBundle>(self).m_IsStreamedSceneAssetBundle);
}

ManagedBool AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    EngineString text = ToEngineString(name);
    return ToManagedBool(RequireNativeObject<AssetBundle>(self).Contains(text));
}

// The obsolete entries answer null whatever they are given.
MonoObject* AssetBundle_Load(MonoObject*, MonoString*, MonoReflectionType*)
{
    return nullptr;
}

MonoObject* AssetBundle_LoadAsync(MonoObject*, MonoString*, MonoReflectionType*)
{
    return nullptr;
}

MonoArray* AssetBundle_LoadAll(MonoObject*, MonoReflectionType*)
{
    return nullptr;
}

MonoObject* AssetBundle_LoadAsset_Internal(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = RequireAssetBundleOfAssets(self);
    EngineString text = ToEngineString(name);
    return ToManagedObject(LoadAsset(bundle, text, ManagedClassFromReflectionType(type)));
}

MonoArray* AssetBundle_LoadAssetWithSubAssets_Internal(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = RequireAssetBundleOfAssets(self);
    EngineString text = ToEngineString(name);
    dynamic_array<Object*> objects(kLabelTempAlloc);
    LoadAssetWithSubAssets(bundle, text, ManagedClassFromReflectionType(type), objects);
    return ObjectVectorToManagedArray(objects);
}

MonoObject* LoadAssetRequest(MonoObject* self, MonoString* name, MonoReflectionType* type, bool withSubAssets)
{
    AssetBundle& bundle = RequireAssetBundleOfAssets(self);
    EngineString text = ToEngineString(name);
    AssetBundleRequest* request = LoadAssetAsync(&bundle, text, ManagedClassFromReflectionType(type), withSubAssets);
    return WrapOperation(AssetRequestClass(), request);
}

MonoObject* AssetBundle_LoadAssetAsync_Internal(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    return LoadAssetRequest(self, name, type, false);
}

MonoObject* AssetBundle_LoadAssetWithSubAssetsAsync_Internal(MonoObject* self, MonoString* name,
                                                             MonoReflectionType* type)
{
    return LoadAssetRequest(self, name, type, true);
}

void AssetBundle_Unload(MonoObject* self, ManagedBool unloadAllLoadedObjects)
{
    UnloadAssetBundleObjects(&RequireNativeObject<AssetBundle>(self), FromManagedBool(unloadAllLoadedObjects));
}

MonoArray* AssetBundle_GetAllAssetNames(MonoObject* self)
{
    std::vector<EngineString> names;
    RequireNativeObject<AssetBundle>(self).GetAllAssetNames(names);
    return StringVectorToManagedArray(names);
}

MonoArray* AssetBundle_GetAllScenePaths(MonoObject* self)
{
    std::vector<EngineString> paths;
    RequireNativeObject<AssetBundle>(self).GetAllScenePaths(paths);
    return StringVectorToManagedArray(paths);
}

// ---- AssetBundleManifest ----

MonoArray* AssetBundleManifest_GetAllAssetBundles(MonoObject* self)
{
    AssetBundleManifest::NameList names;
    RequireNativeObject<AssetBundleManifest>(self).GetAllAssetBundles(names);
    return StringVectorToManagedArray(names);
}

MonoArray* AssetBundleManifest_GetAllAssetBundlesWithVariant(MonoObject* self)
{
    AssetBundleManifest::NameList names;
    RequireNativeObject<AssetBundleManifest>(self).GetAllAssetBundlesWithVariant(names);
    return StringVectorToManagedArray(names);
}

void AssetBundleManifest_INTERNAL_CALL_GetAssetBundleHash(MonoObject* self, MonoString* assetBundleName, Hash128* value)
{
    AssetBundleManifest& manifest = RequireNativeObject<AssetBundleManifest>(self);
    *value = manifest.GetAssetBundleHash(ToEngineString(assetBundleName));
}

MonoArray* AssetBundleManifest_GetDirectDependencies(MonoObject* self, MonoString* assetBundleName)
{
    AssetBundleManifest& manifest = RequireNativeObject<AssetBundleManifest>(self);
    AssetBundleManifest::NameList names;
    manifest.GetDirectDependencies(ToEngineString(assetBundleName), names);
    return StringVectorToManagedArray(names);
}

MonoArray* AssetBundleManifest_GetAllDependencies(MonoObject* self, MonoString* assetBundleName)
{
    AssetBundleManifest& manifest = RequireNativeObject<AssetBundleManifest>(self);
    AssetBundleManifest::NameList names;
    manifest.GetAllDependencies(ToEngineString(assetBundleName), names);
    return StringVectorToManagedArray(names);
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterAssetBundleBindings, VELTO_ASSET_BUNDLE_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterAssetBundleManifestBindings, VELTO_ASSET_BUNDLE_MANIFEST_BINDINGS)
