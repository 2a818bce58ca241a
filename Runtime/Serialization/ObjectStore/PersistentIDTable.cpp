#include "Runtime/Serialization/ObjectStore/PersistentIDTable.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"

#include <climits>

namespace
{
constexpr int64_t kLargestInstanceID = INT32_MAX;

SerializedObjectID FirstKeyOfFile(int32_t fileIndex)
{
    SerializedObjectID key;
    key.serializedFileIndex = fileIndex;
    key.localIdentifierInFile = INT64_MIN;
    return key;
}
} // namespace

InstanceID PersistentIDTable::GetOrCreateMappedInstanceID(const SerializedObjectID& id)
{
    if (id.serializedFileIndex == -1)
        return 0;

    std::map<SerializedObjectID, InstanceID>::iterator found = m_ObjectToInstance.lower_bound(id);
    if (found != m_ObjectToInstance.end() && found->first == id)
        return found->second;

    if (int64_t(m_HighestInstanceID) + 2 > kLargestInstanceID)
    {
        CoreLogReport("The persistent instance ids are exhausted; the object gets no id.", kLogModeError, __FILE__,
                      __LINE__);
        return 0;
    }
    m_HighestInstanceID += 2;
    m_ObjectToInstance.emplace_hint(found, id, m_HighestInstanceID);
    m_InstanceToObject.emplace(m_HighestInstanceID, id);
    return m_HighestInstanceID;
}

bool PersistentIDTable::FindMappedObjectID(InstanceID instanceID, SerializedObjectID& id) const
{
    std::map<InstanceID, SerializedObjectID>::const_iterator found = m_InstanceToObject.find(instanceID);
    if (found == m_InstanceToObject.end())
    {
        id = SerializedObjectID();
        return false;
    }
    id = found->second;
    return true;
}

bool PersistentIDTable::BeginContiguousRange(int64_t highestLocal, int32_t fileIndex, InstanceID& first,
                                             InstanceID& last)
{
    first = 0;
    last = 0;
    int64_t rangeFirst = int64_t(m_HighestInstanceID) + 2;
    int64_t rangeLast = highestLocal < 0 ? INT64_MAX : rangeFirst + 2 * highestLocal;
    if (highestLocal < 0 || highestLocal > kLargestInstanceID || rangeLast > kLargestInstanceID)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "No contiguous instance id range for %lld objects of file %d: the ids would pass %d.",
                            (long long)highestLocal, fileIndex, INT32_MAX);
        return false;
    }
    m_RangeFirst = InstanceID(rangeFirst);
    m_RangeLast = InstanceID(rangeLast);
    m_RangeFile = fileIndex;
    m_RangeHighestLocal = highestLocal;
    m_HighestInstanceID = m_RangeLast;
    first = m_RangeFirst;
    last = m_RangeLast;
    return true;
}

void PersistentIDTable::EndContiguousRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
    m_RangeHighestLocal = -1;
}

void PersistentIDTable::RemoveInstanceID(InstanceID instanceID)
{
    std::map<InstanceID, SerializedObjectID>::iterator found = m_InstanceToObject.find(instanceID);
    if (found == m_InstanceToObject.end())
        return;
    m_ObjectToInstance.erase(found->second);
    m_InstanceToObject.erase(found);
}

void PersistentIDTable::RemoveFile(int32_t fileIndex, dynamic_array<InstanceID>& removed)
{
    std::map<SerializedObjectID, InstanceID>::iterator first =
        m_ObjectToInstance.lower_bound(FirstKeyOfFile(fileIndex));
    std::map<SerializedObjectID, InstanceID>::iterator entry = first;
    for (; entry != m_ObjectToInstance.end() && entry->first.serializedFileIndex == fileIndex; ++entry)
    {
        m_InstanceToObject.erase(entry->second);
        removed.push_back(entry->second);
    }
    m_ObjectToInstance.erase(first, entry);
}

void PersistentIDTable::CollectLoadedInstanceIDs(int32_t fileIndex, std::set<InstanceID>& loaded) const
{
    // Loading threads register objects while this walks: the object lock keeps the map still.
    ObjectMapLock hold;
    const InstanceIdMap& objects = GetInstanceIdMap();
    for (std::map<SerializedObjectID, InstanceID>::const_iterator entry =
             m_ObjectToInstance.lower_bound(FirstKeyOfFile(fileIndex));
         entry != m_ObjectToInstance.end() && entry->first.serializedFileIndex == fileIndex; ++entry)
    {
        if (objects.Find(entry->second) != nullptr)
            loaded.insert(entry->second);
    }
}

void PersistentIDTable::BindInstanceID(InstanceID instanceID, const SerializedObjectID& id)
{
    RemoveInstanceID(instanceID);
    std::map<SerializedObjectID, InstanceID>::iterator bound = m_ObjectToInstance.find(id);
    if (bound != m_ObjectToInstance.end())
    {
        m_InstanceToObject.erase(bound->second);
        m_ObjectToInstance.erase(bound);
    }
    m_ObjectToInstance.emplace(id, instanceID);
    m_InstanceToObject.emplace(instanceID, id);
}
