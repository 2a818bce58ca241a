// The object store's loads of many objects at once, and the routes by which their objects are handed
// over for awakening.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/LoadProgress.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>
#include <limits>

namespace
{
// Contiguous IDs are first + 2 L: only local IDs that fit a signed 32-bit range can take them.
bool FitsContiguousRange(const int64_t* localIDs, int32_t count, int64_t& largest)
{
    largest = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        if (localIDs[k] < 0 || localIDs[k] > std::numeric_limits<int32_t>::max())
            return false;
        largest = std::max(largest, localIDs[k]);
    }
    return true;
}
} // namespace

uint32_t ObjectStore::GetPendingBucketCount()
{
    return m_Pending.GetBucketCount();
}

void ObjectStore::ReadBatchObject(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, bool persistent,
                                  LoadProgress& progress)
{
    Object* object = nullptr;
    {
        MutexLock loading(m_Pending.GetMutex());
        PendingObject* entry = FindOrProducePending(file, fileIndex, localID, id, true);
        if (entry == nullptr)
            return;
        object = entry->object;
    }
    ReadPendingObject(file, SerializedObjectID{fileIndex, localID}, id, *object, persistent);
    progress.ObjectRead(object);
}

bool ObjectStore::LoadFileObjects(const EngineString& path, const int64_t* localIDs, InstanceID* instanceIDs,
                                  int32_t count, bool contiguous, LoadProgress& progress)
{
    MutexLock store(m_StoreMutex);
    int32_t index = m_Files.FindOrAddFile(path, true);
    AssetFile* file = m_Files.GetFile(index);
    if (file == nullptr)
        return true;

    dynamic_array<int64_t> fileLocalIDs(kLabelTempAlloc);
    if (count == -1)
    {
        m_Files.GetLocalIDsOfFile(path, fileLocalIDs);
        localIDs = fileLocalIDs.data();
        count = int32_t(fileLocalIDs.size());
        progress.total += float(count);
    }
    if (count <= 0 || localIDs == nullptr)
    {
        m_ActiveReadFile = -1;
        ReadUnreadPendingObjects();
        return false;
    }
    dynamic_array<InstanceID> ownIDs(kLabelTempAlloc);
    if (instanceIDs == nullptr)
    {
        ownIDs.resize(uint32_t(count), 0);
        instanceIDs = ownIDs.data();
    }

    // A contiguous range is granted only for local IDs that all map into it; otherwise the file loads
    // with ordinary IDs and its objects stay bound to it.
    int64_t largest = 0;
    InstanceID first = 0;
    InstanceID last = 0;
    bool inRange = contiguous && FitsContiguousRange(localIDs, count, largest) &&
                   m_IDTable.BeginContiguousRange(largest, index, first, last);
    if (inRange)
    {
        for (int32_t k = 0; k < count; ++k)
            instanceIDs[k] = first + 2 * InstanceID(localIDs[k]);
    }
    else
    {
        for (int32_t k = 0; k < count; ++k)
            instanceIDs[k] = m_IDTable.GetOrCreateInstanceID(SerializedObjectID{index, localIDs[k]});
        DropAlreadyLoadedIDs(instanceIDs, uint32_t(count));
    }

    m_ActiveReadFile = index;
    for (int32_t k = 0; k < count && !m_AbortLoading; ++k)
    {
        progress.Step();
        if (instanceIDs[k] == 0)
            continue;
        // The full 64-bit local ID: a cut one could name another object of the file.
        ReadBatchObject(*file, index, localIDs[k], instanceIDs[k], !inRange, progress);
        m_ActiveReadFile = index;
    }
    m_ActiveReadFile = -1;
    ReadUnreadPendingObjects();
    if (inRange)
        m_IDTable.EndContiguousRange();
    return false;
}

bool ObjectStore::LoadFileCompletely(const EngineString& path)
{
    bool failed;
    {
        MutexLock store(m_StoreMutex);
        LoadProgress progress;
        failed = LoadFileObjects(path, nullptr, nullptr, -1, false, progress);
    }
    AwakePendingObjects();
    return failed;
}

void ObjectStore::LoadObjects(const InstanceID* ids, uint32_t count, LoadProgress& progress)
{
    if (count == 0)
        return;
    MutexLock store(m_StoreMutex);
    dynamic_array<InstanceID> toLoad(kLabelTempAlloc);
    toLoad.assign(ids, ids + count);
    DropAlreadyLoadedIDs(toLoad.data(), count);
    for (uint32_t k = 0; k < count && !m_AbortLoading; ++k)
    {
        progress.Step();
        InstanceID id = toLoad[k];
        if (id == 0)
            continue;
        SerializedObjectID objectID;
        if (!m_IDTable.InstanceIDToObjectID(id, objectID))
            continue;
        AssetFile* file = m_Files.FileForObject(objectID.serializedFileIndex, objectID.localIdentifierInFile);
        if (file == nullptr)
            continue;
        ReadBatchObject(*file, objectID.serializedFileIndex, objectID.localIdentifierInFile, id, true, progress);
    }
    ReadUnreadPendingObjects();
}

void ObjectStore::DropAlreadyLoadedIDs(InstanceID* ids, uint32_t count)
{
    {
        MutexLock loading(m_Pending.GetMutex());
        dynamic_array<InstanceID> pending(kLabelTempAlloc);
        m_Pending.CollectSortedIDs(pending);
        for (uint32_t k = 0; k < count; ++k)
        {
            if (std::binary_search(pending.begin(), pending.end(), ids[k]))
                ids[k] = 0;
        }
    }
    ObjectMapLock hold;
    ClearInstanceIDsOfLiveObjects(ids, count);
}

bool ObjectStore::ReloadFromDisk(Object& object)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID objectID;
    if (!m_IDTable.InstanceIDToObjectID(object.GetInstanceID(), objectID))
    {
        LogMessage("Trying to reload asset from disk that is not stored on disk", 0, "", 0, kLogModeError,
                   object.GetInstanceID());
        return false;
    }
    AssetFile* file = m_Files.FileForObject(objectID.serializedFileIndex, objectID.localIdentifierInFile);
    if (file == nullptr)
    {
        LogMessage("Trying to reload asset but can't find object on disk", 0, "", 0, kLogModeError,
                   object.GetInstanceID());
        return false;
    }
    int32_t previousReadFile = m_ActiveReadFile;
    m_ActiveReadFile = objectID.serializedFileIndex;
    const TypeTree* storedTypeTree = nullptr;
    bool readWithConversion = false;
    file->ReadObject(objectID.localIdentifierInFile, 1, true, storedTypeTree, readWithConversion, object);
    object.AwakeOnLoadingThread();
    m_ActiveReadFile = previousReadFile;
    AwakeObject(object, kDidLoadFromDisk);

    MutexLock loading(m_Pending.GetMutex());
    while (!m_Pending.IsEmpty())
    {
        ReadUnreadPendingObjects();
        AwakePendingObjects();
    }
    return true;
}

void ObjectStore::TakePendingForIntegration(InstanceIDQueue& queue)
{
    AwakeQueue order(kLabelTempAlloc);
    m_Pending.QueueAll(order);
    for (int32_t bucket = 0; bucket < kAwakeBucketCount; ++bucket)
    {
        const AwakeQueueEntry* entries = order.GetBucket(bucket);
        for (uint32_t i = 0; i < order.GetBucketSize(bucket); ++i)
            queue.Push(entries[i].instanceID);
    }
}

void ObjectStore::MovePendingObjectsToQueue(const InstanceID* ids, uint32_t count, AwakeQueue& queue)
{
    m_Pending.MoveToQueue(ids, count, queue);
}

void ObjectStore::MoveAllPendingToQueue(AwakeQueue& queue)
{
    m_Pending.TakeAllIntoQueue(queue);
}

bool ObjectStore::HasUnreadPendingObjects()
{
    return m_Pending.HasUnread();
}
