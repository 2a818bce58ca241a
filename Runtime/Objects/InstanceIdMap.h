#pragma once

// The map from instance id to live object: an open-addressing table (power-of-two bucket count,
// quadratic probing) guarded by its own reader/writer lock, the innermost lock of the object model.
// Lookups and walks hold it shared; insert, erase and rebuild hold it exclusively for the table
// operation only, never while events, clean-up or the object store run. So lookups are safe from any
// thread while a loading thread registers objects. Writers are serialised by the object lock above.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/InstanceID.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <utility>

class Object;

class InstanceIdMap
{
public:
    // -1 and -2 mark empty and erased buckets, so they are never ids.
    static constexpr InstanceID kEmptyKey = -1;
    static constexpr InstanceID kDeletedKey = -2;
    static constexpr uint32_t kInitialBucketCount = 131072;

    InstanceIdMap();

    Object* Find(InstanceID id) const
    {
        if (IsReservedKey(id))
            return nullptr;
        ReadLockScope hold(m_Lock);
        Table::const_iterator found = m_Table.find(id);
        return found != m_Table.end() ? found->second : nullptr;
    }
    bool Contains(InstanceID id) const
    {
        if (IsReservedKey(id))
            return false;
        ReadLockScope hold(m_Lock);
        return m_Table.find(id) != m_Table.end();
    }

    // Stores the object unless the id is present; then the stored object is returned and kept.
    Object* Insert(InstanceID id, Object* object);
    // Erases the id only while it maps to this object; true when it did.
    bool Erase(InstanceID id, const Object* object);

    // Calls visit(id, object) for every entry in table order, under the shared lock: visit must not
    // change the map.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        ReadLockScope hold(m_Lock);
        for (Table::const_iterator entry = m_Table.begin(); entry != m_Table.end(); ++entry)
            visit(entry->first, entry->second);
    }

    uint32_t GetSize() const;
    uint32_t GetBucketCount() const;

    static bool IsReservedKey(InstanceID id) { return id == kEmptyKey || id == kDeletedKey; }

private:
    using Table = google::dense_hash_map<InstanceID, Object*, JenkinsIntegerHash, std::equal_to<InstanceID>,
                                         LabelledStlAllocator<std::pair<const InstanceID, Object*>, kLabelSTL>>;

    mutable ReadWriteLock m_Lock;
    Table m_Table;
};
