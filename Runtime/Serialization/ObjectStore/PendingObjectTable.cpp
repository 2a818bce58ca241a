#include "Runtime/Serialization/ObjectStore/PendingObjectTable.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"

#include <algorithm>

PendingObjectTable::PendingObjectTable()
{
    m_Table.set_empty_key(-1);
    m_Table.set_deleted_key(-2);
}

PendingObjectTable::~PendingObjectTable()
{
    MutexLock loading(m_Mutex);
    m_Table.clear();
}

PendingObject* PendingObjectTable::Find(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    return found != m_Table.end() ? &found->second : nullptr;
}

PendingObject* PendingObjectTable::Insert(InstanceID id, Object* object, bool readRequested)
{
    MutexLock loading(m_Mutex);
    std::pair<Table::iterator, bool> inserted =
        m_Table.insert(Table::value_type(id, PendingObject{id, object, false, readRequested}));
    return &inserted.first->second;
}

Object* PendingObjectTable::FindObject(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    return found != m_Table.end() ? found->second.object : nullptr;
}

Object* PendingObjectTable::FindCompletedObject(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    return found != m_Table.end() && found->second.readComplete ? found->second.object : nullptr;
}

Object* PendingObjectTable::TakeCompleted(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    if (found == m_Table.end() || !found->second.readComplete)
        return nullptr;
    Object* object = found->second.object;
    m_Table.erase(found);
    ObjectMapLock hold;
    RegisterDeferredObjectInMap(object);
    return object;
}

void PendingObjectTable::MarkRequested(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    if (found != m_Table.end())
        found->second.readRequested = true;
}

void PendingObjectTable::MarkComplete(InstanceID id)
{
    MutexLock loading(m_Mutex);
    Table::iterator found = m_Table.find(id);
    if (found != m_Table.end())
        found->second.readComplete = true;
}

bool PendingObjectTable::IsEmpty()
{
    MutexLock loading(m_Mutex);
    return m_Table.empty();
}

uint32_t PendingObjectTable::GetBucketCount()
{
    MutexLock loading(m_Mutex);
    return uint32_t(m_Table.bucket_count());
}

bool PendingObjectTable::HasUnread()
{
    MutexLock loading(m_Mutex);
    for (Table::const_iterator entry = m_Table.begin(); entry != m_Table.end(); ++entry)
    {
        if (!entry->second.readRequested)
            return true;
    }
    return false;
}

void PendingObjectTable::CollectUnread(dynamic_array<InstanceID>& ids)
{
    MutexLock loading(m_Mutex);
    for (Table::const_iterator entry = m_Table.begin(); entry != m_Table.end(); ++entry)
    {
        if (!entry->second.readRequested)
            ids.push_back(entry->first);
    }
}

void PendingObjectTable::CollectSortedIDs(dynamic_array<InstanceID>& ids)
{
    MutexLock loading(m_Mutex);
    uint32_t first = ids.size();
    ids.reserve(first + uint32_t(m_Table.size()));
    for (Table::const_iterator entry = m_Table.begin(); entry != m_Table.end(); ++entry)
        ids.push_back(entry->first);
    std::sort(ids.begin() + first, ids.end());
}

Object* PendingObjectTable::TakeSingle()
{
    MutexLock loading(m_Mutex);
    if (m_Table.size() != 1 || m_Table.begin()->second.object == nullptr)
        return nullptr;
    Object* single = m_Table.begin()->second.object;
    Reset();
    return single;
}

void PendingObjectTable::QueueAll(AwakeQueue& queue)
{
    MutexLock loading(m_Mutex);
    QueueAllLocked(queue);
}

void PendingObjectTable::TakeAllIntoQueue(AwakeQueue& queue)
{
    MutexLock loading(m_Mutex);
    QueueAllLocked(queue);
    Reset();
}

void PendingObjectTable::MoveToQueue(const InstanceID* ids, uint32_t count, AwakeQueue& queue)
{
    MutexLock loading(m_Mutex);
    queue.Reserve(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        Table::iterator found = m_Table.find(ids[k]);
        if (found == m_Table.end())
            continue;
        if (found->second.object != nullptr)
            queue.Add(*found->second.object);
        m_Table.erase(found);
    }
    if (m_Table.empty())
        Reset();
}

void PendingObjectTable::Reset()
{
    Table fresh;
    fresh.set_empty_key(-1);
    fresh.set_deleted_key(-2);
    m_Table.swap(fresh);
}

void PendingObjectTable::QueueAllLocked(AwakeQueue& queue) const
{
    queue.Reserve(uint32_t(m_Table.size()));
    for (Table::const_iterator entry = m_Table.begin(); entry != m_Table.end(); ++entry)
    {
        if (entry->second.object != nullptr)
            queue.Add(*entry->second.object);
    }
}
