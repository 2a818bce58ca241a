#pragma once

// Counted references to assets from native structures that are not objects (animation playables),
// which the unused-asset scan cannot see. Each non-empty AssetReference holds one count of its id in
// the process-wide AssetReferenceStorage, and the storage reports every counted id as reachable to
// each scan, so the asset outlives the unloading. Handles are used on the main thread only.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/InstanceID.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <utility>

class UnusedAssetScan;

class AssetReferenceStorage
{
public:
    static constexpr InstanceID kEmptyKey = 0;
    static constexpr InstanceID kDeletedKey = -1;
    static constexpr uint32_t kInitialBucketCount = 32;

    AssetReferenceStorage();

    void AddReference(InstanceID id)
    {
        if (IsReservedKey(id))
            return;
        Map::iterator found = m_Counts.find(id);
        if (found != m_Counts.end())
            ++found->second;
        else
            m_Counts.insert(Map::value_type(id, 1));
    }
    // Drops one count; the id leaves the map with its last one. An id not in the map is ignored.
    void RemoveReference(InstanceID id)
    {
        if (IsReservedKey(id))
            return;
        Map::iterator found = m_Counts.find(id);
        if (found != m_Counts.end() && --found->second <= 0)
            m_Counts.erase(found);
    }
    // 0 for an id without references.
    int32_t GetReferenceCount(InstanceID id) const;
    uint32_t GetReferencedIdCount() const { return uint32_t(m_Counts.size()); }

    // The unused-asset scan's callback: marks every counted id reachable, in table order.
    static void MarkReferencedAssets(const void* storage, UnusedAssetScan& scan);

private:
    static bool IsReservedKey(InstanceID id) { return id == kEmptyKey || id == kDeletedKey; }

    using Map =
        google::dense_hash_map<InstanceID, int32_t, JenkinsIntegerHash, std::equal_to<InstanceID>,
                               LabelledStlAllocator<std::pair<const InstanceID, int32_t>, kLabelAssetReference>>;
    Map m_Counts;
};

namespace detail
{
extern AssetReferenceStorage* g_AssetReferenceStorage;
// A handle used while no storage exists (a static one destroyed at exit) counts nothing; a debug build
// reports it.
void ReportMissingAssetReferenceStorage();

inline void AddAssetReference(InstanceID id)
{
    if (AssetReferenceStorage* storage = g_AssetReferenceStorage) [[likely]]
        storage->AddReference(id);
    else
        ReportMissingAssetReferenceStorage();
}

inline void ReleaseAssetReference(InstanceID id)
{
    if (AssetReferenceStorage* storage = g_AssetReferenceStorage) [[likely]]
        storage->RemoveReference(id);
    else
        ReportMissingAssetReferenceStorage();
}
} // namespace detail

// Made and registered with the unused-asset scan by the run-time initialize pass, destroyed by the
// cleanup pass; null outside them.
inline AssetReferenceStorage* GetAssetReferenceStorage()
{
    return detail::g_AssetReferenceStorage;
}
void CreateAssetReferenceStorage();
void DestroyAssetReferenceStorage();

class AssetReference
{
public:
    AssetReference() = default;
    // The id must not be 0: a holder of a null asset makes the empty handle.
    explicit AssetReference(InstanceID id) : m_InstanceID(id)
    {
        if (id != 0)
            detail::AddAssetReference(id);
    }
    AssetReference(const AssetReference& other) : m_InstanceID(other.m_InstanceID)
    {
        if (m_InstanceID != 0)
            detail::AddAssetReference(m_InstanceID);
    }
    AssetReference& operator=(const AssetReference& other)
    {
        if (this == &other || m_InstanceID == other.m_InstanceID)
            return *this;
        if (m_InstanceID != 0)
            detail::ReleaseAssetReference(m_InstanceID);
        m_InstanceID = other.m_InstanceID;
        if (m_InstanceID != 0)
            detail::AddAssetReference(m_InstanceID);
        return *this;
    }
    ~AssetReference()
    {
        if (m_InstanceID != 0)
            detail::ReleaseAssetReference(m_InstanceID);
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};

static_assert(sizeof(AssetReference) == 4);
