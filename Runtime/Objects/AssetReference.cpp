#include "Runtime/Objects/AssetReference.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Objects/UnusedAssetScan.h"

namespace
{
// The run-time static of the storage: its label, alignment and area name beside the pointer.
struct StorageRecord
{
    MemoryLabel label = kLabelAssetReference;
    uint32_t alignment = 16;
    const char* name = "AssetReferenceStorage";
};
constexpr StorageRecord kStorageRecord;
} // namespace

AssetReferenceStorage* detail::g_AssetReferenceStorage = nullptr;

void detail::ReportMissingAssetReferenceStorage()
{
#if !defined(NDEBUG)
    LogAssertion("AssetReference used while no AssetReferenceStorage exists", __FILE__, __LINE__);
#endif
}

AssetReferenceStorage::AssetReferenceStorage() : m_Counts(kInitialBucketCount / 2 - 1)
{
    m_Counts.set_empty_key(kEmptyKey);
    m_Counts.set_deleted_key(kDeletedKey);
}

int32_t AssetReferenceStorage::GetReferenceCount(InstanceID id) const
{
    if (IsReservedKey(id))
        return 0;
    Map::const_iterator found = m_Counts.find(id);
    return found != m_Counts.end() ? found->second : 0;
}

void AssetReferenceStorage::MarkReferencedAssets(const void* storage, UnusedAssetScan& scan)
{
    const AssetReferenceStorage& self = *static_cast<const AssetReferenceStorage*>(storage);
    for (Map::const_iterator entry = self.m_Counts.begin(); entry != self.m_Counts.end(); ++entry)
        scan.MarkReachable(entry->first);
}

void CreateAssetReferenceStorage()
{
    if (detail::g_AssetReferenceStorage != nullptr)
        return;
    AssetReferenceStorage* storage =
        VELTO_NEW_ALIGNED(AssetReferenceStorage, kStorageRecord.label, kStorageRecord.alignment)();
    if (storage == nullptr)
        return;
    detail::g_AssetReferenceStorage = storage;
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Register(&AssetReferenceStorage::MarkReferencedAssets, storage);
}

void DestroyAssetReferenceStorage()
{
    AssetReferenceStorage* storage = detail::g_AssetReferenceStorage;
    if (storage == nullptr)
        return;
    GetEngineCallbacks().unloadUnusedAssetsMarkRoots.Unregister(&AssetReferenceStorage::MarkReferencedAssets, storage);
    detail::g_AssetReferenceStorage = nullptr;
    VELTO_DELETE(storage, kStorageRecord.label);
}
