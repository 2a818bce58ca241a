#pragma once

// The objects a load has produced but not handed over yet, by instance id. A pending object is found
// through the store but not through the instance-id map until its load hands it over for awakening.
//
// Its mutex comes after the store mutex and before the object lock of the instance-id map (handing an
// object over registers it under that lock) and the file table's mutex. Every operation takes it; the
// store holds it across a find and the insert that follows.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Objects/InstanceID.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>

class AwakeQueue;
class Object;

struct PendingObject
{
    InstanceID instanceID;
    // Produced, not yet in the instance-id map.
    Object* object;
    bool readComplete;
    // A read has started or is decided; unrequested objects are read at the end of the load.
    bool readRequested;
};

class PendingObjectTable
{
public:
    PendingObjectTable();
    ~PendingObjectTable();
    PendingObjectTable(const PendingObjectTable&) = delete;
    PendingObjectTable& operator=(const PendingObjectTable&) = delete;

    // Held to make several calls atomic.
    Mutex& GetMutex() { return m_Mutex; }

    // The entry lives until the next insert into the table; the caller holds the mutex while using it.
    PendingObject* Find(InstanceID id);
    PendingObject* Insert(InstanceID id, Object* object, bool readRequested);
    Object* FindObject(InstanceID id);
    Object* FindCompletedObject(InstanceID id);
    // A pending object whose read completed, registered in the instance-id map and out of the table;
    // null otherwise. The caller awakes it.
    Object* TakeCompleted(InstanceID id);
    void MarkRequested(InstanceID id);
    void MarkComplete(InstanceID id);

    bool IsEmpty();
    uint32_t GetBucketCount();
    bool HasUnread();
    // Appends the ids no read has claimed, in table order.
    void CollectUnread(dynamic_array<InstanceID>& ids);
    // Appends every pending id, ascending.
    void CollectSortedIDs(dynamic_array<InstanceID>& ids);

    // The one pending object with the table emptied, the common load of one dereference; null (and
    // the table untouched) unless exactly one entry with an object is pending.
    Object* TakeSingle();
    // Every pending object that has one into the queue, in table order; the table is left as it is.
    void QueueAll(AwakeQueue& queue);
    // QueueAll, then the table emptied.
    void TakeAllIntoQueue(AwakeQueue& queue);
    // The listed pending objects into the queue and out of the table; ids not pending are skipped.
    void MoveToQueue(const InstanceID* ids, uint32_t count, AwakeQueue& queue);

private:
    using Table = google::dense_hash_map<InstanceID, PendingObject, JenkinsIntegerHash, std::equal_to<InstanceID>>;

    // An empty table of the starting size, after each hand-over.
    void Reset();
    void QueueAllLocked(AwakeQueue& queue) const;

    Table m_Table;
    Mutex m_Mutex;
};
