#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/Archive/ArchiveReader.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleChecks.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <set>
#include <vector>

void UnloadAssetBundleObjects(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    // Tested before the registry is touched: a bundle without its archive stays as it is, registered.
    if (bundle->m_ArchiveStorage == nullptr)
    {
        LogMessage("Resource file has already been unloaded.", 0, "", 0, kLogModeError);
        return;
    }
    // Only the entries that hold this bundle: a name now registered by another bundle keeps it.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->ForgetAssetBundle(bundle);

    ArchiveReader* storage = bundle->m_ArchiveStorage;
    EngineString archivePath = bundle->m_ArchivePath;
    bool cached = bundle->m_IsCachedArchive;
    InstanceID bundleID = bundle->GetInstanceID();

    const ArchiveNodeList& nodes = storage->GetDirectory();
    EngineString base = ArchiveMountBase(nodes.empty() ? EngineString() : nodes.front().path);
    ObjectStore* store = GetObjectStoreInstance();
    std::vector<EngineString> serializedFiles;
    for (const ArchiveNode& node : nodes)
    {
        EngineString path = AppendPathName(base, node.path);
        if ((node.flags & ArchiveNodeFlags::SerializedFile) != 0)
        {
            if (unloadAllLoadedObjects)
            {
                // Gathered under the store's lock, destroyed under the map's: never the one inside the other.
                std::set<InstanceID> ids;
                store->GetLoadedInstanceIDsOfFile(path, ids);
                ObjectMapLock hold;
                for (InstanceID id : ids)
                {
                    // The bundle itself goes below, outside the map lock: its destruction takes the
                    // registry's lock, which is never taken inside the map's.
                    if (id == bundleID)
                        continue;
                    if (Object* object = GetInstanceIdMap().Find(id))
                        DeleteObjectWithoutLock(object);
                }
            }
            store->RemoveInstanceIDsOfFile(path);
            serializedFiles.push_back(path);
        }
        CloseUploadFile(path.c_str());
    }
    // The bundle may have gone with its file's objects; its id is all that is used from here on.
    bundle = nullptr;
    DeleteObjectByInstanceID(bundleID);
    for (const EngineString& path : serializedFiles)
        store->UnloadFile(path, true);
    GetArchiveRedirectBackend()->UnmountArchive(storage);
    storage->Release();

    if (archivePath.empty())
        return;
    if (cached)
        GetCacheRegistry().ReleaseInUse(archivePath);
    else
    {
        RemovePath(archivePath);
        if (VirtualFileSystem* files = GetVirtualFileSystem())
            files->ReleaseMemoryBackend();
    }
}

void GetAllLoadedAssetBundles(AssetBundleManager::BundleList& bundles)
{
    bundles.clear();
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->GetLoadedAssetBundles(bundles);
}

void UnloadAllAssetBundles(bool unloadAllLoadedObjects)
{
    AssetBundleManager::BundleList bundles;
    GetAllLoadedAssetBundles(bundles);
    for (const AssetBundleManager::BundleEntry& entry : bundles)
        UnloadAssetBundleObjects(entry.second, unloadAllLoadedObjects);
}
