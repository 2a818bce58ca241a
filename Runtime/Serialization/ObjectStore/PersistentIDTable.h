#pragma once

// Instance ids of objects that live in serialized files. Each (file, local id) pair gets a positive
// even id the first time anything asks for it, and keeps it until the file is forgotten or the object
// is detached from it. A file loaded whole at once may instead take a contiguous range of ids that is
// computed from its local ids without map entries. The table has no lock: the object store's mutex
// guards every use.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Serialization/AssetFiles/SerializedObjectID.h"

#include <cstdint>
#include <map>
#include <set>

class PersistentIDTable
{
public:
    // 0 for file index -1, and (reported) when the ids are exhausted. The range is arithmetic only,
    // inline: a whole-file load asks once per object and per reference.
    InstanceID GetOrCreateInstanceID(const SerializedObjectID& id)
    {
        if (id.serializedFileIndex == m_RangeFile && id.serializedFileIndex != -1 && id.localIdentifierInFile >= 0 &&
            id.localIdentifierInFile <= m_RangeHighestLocal)
            return InstanceID(m_RangeFirst + 2 * int32_t(id.localIdentifierInFile));
        return GetOrCreateMappedInstanceID(id);
    }
    // False with {-1, 0} for an id neither in the active range nor in the map.
    bool InstanceIDToObjectID(InstanceID instanceID, SerializedObjectID& id) const
    {
        if (IsInContiguousRange(instanceID))
        {
            id.serializedFileIndex = m_RangeFile;
            id.localIdentifierInFile = int64_t((instanceID - m_RangeFirst) / 2);
            return true;
        }
        return FindMappedObjectID(instanceID, id);
    }

    // Opens a range for local ids 0 to highestLocal of the file: local id L maps to first + 2L. False
    // (reported, first and last 0, no range) when the range would pass the largest id: the caller
    // then loads the file with ordinary ids.
    bool BeginContiguousRange(int64_t highestLocal, int32_t fileIndex, InstanceID& first, InstanceID& last);
    // Closes the range; its ids no longer resolve and are never handed out again.
    void EndContiguousRange();
    bool IsInContiguousRange(InstanceID instanceID) const
    {
        return IsRangeActive() && instanceID >= m_RangeFirst && instanceID <= m_RangeLast;
    }

    void RemoveInstanceID(InstanceID instanceID);
    // Forgets every mapped pair of the file; their ids are appended in ascending local-id order.
    void RemoveFile(int32_t fileIndex, dynamic_array<InstanceID>& removed);
    // Adds the file's mapped ids whose objects are live in the instance-id map.
    void CollectLoadedInstanceIDs(int32_t fileIndex, std::set<InstanceID>& loaded) const;

    // Binds the two explicitly, dropping any earlier pair of either; the highest id is not changed.
    void BindInstanceID(InstanceID instanceID, const SerializedObjectID& id);
    void SetHighestInstanceID(InstanceID highest) { m_HighestInstanceID = highest; }
    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    uint32_t GetMappedCount() const { return uint32_t(m_InstanceToObject.size()); }

private:
    bool IsRangeActive() const { return m_RangeFile != -1; }
    InstanceID GetOrCreateMappedInstanceID(const SerializedObjectID& id);
    bool FindMappedObjectID(InstanceID instanceID, SerializedObjectID& id) const;

    std::map<SerializedObjectID, InstanceID> m_ObjectToInstance;
    std::map<InstanceID, SerializedObjectID> m_InstanceToObject;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_RangeFirst = 0;
    InstanceID m_RangeLast = 0;
    int32_t m_RangeFile = -1;
    // Local ids above this one would land on ids handed out after the range: they get map ids.
    int64_t m_RangeHighestLocal = -1;
};
