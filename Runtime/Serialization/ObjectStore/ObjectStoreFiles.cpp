// The object store's stream files and unloading (forwarded to its file table), and the queries about what
// its files hold.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>

bool ObjectStore::LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options,
                                 uint32_t baseOffset, int64_t dataEnd)
{
    MutexLock store(m_StoreMutex);
    return m_Files.LoadStreamFile(path, sourcePath, options, baseOffset, dataEnd);
}

bool ObjectStore::IsStreamFileLoaded(const EngineString& path)
{
    return m_Files.IsStreamFileLoaded(path);
}

bool ObjectStore::IsFileOpen(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    return m_Files.IsFileOpen(path);
}

void ObjectStore::UnloadFile(const EngineString& path, bool dropDestroyedList)
{
    MutexLock store(m_StoreMutex);
    m_Files.UnloadFile(path, dropDestroyedList);
}

void ObjectStore::UnloadUnusedFiles()
{
    MutexLock store(m_StoreMutex);
    m_Files.UnloadUnusedFiles();
}

void ObjectStore::UnloadAllFiles()
{
    MutexLock store(m_StoreMutex);
    m_Files.UnloadAllFiles();
}

void ObjectStore::UnloadStreamFiles()
{
    MutexLock store(m_StoreMutex);
    m_Files.UnloadStreamFiles();
}

void ObjectStore::ResetHighestLocalID(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    m_Files.ResetHighestLocalID(path);
}

bool ObjectStore::IsLocalIDDestroyed(int32_t fileIndex, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    return m_Files.IsLocalIDDestroyed(fileIndex, localID);
}

const TypeRecord* ObjectStore::GetStoredTypeOfInstanceID(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID objectID;
    if (!m_IDTable.InstanceIDToObjectID(id, objectID))
        return nullptr;
    AssetFile* file = m_Files.GetFile(objectID.serializedFileIndex);
    return file != nullptr ? file->GetTypeOfObject(objectID.localIdentifierInFile) : nullptr;
}

const TypeRecord* ObjectStore::GetStoredTypeOfLocalObject(const EngineString& path, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    return m_Files.GetStoredTypeOfLocalObject(path, localID);
}

void ObjectStore::GetStoredTypesAndIDs(const InstanceID* ids, uint32_t count, dynamic_array<const TypeRecord*>& types,
                                       dynamic_array<SerializedObjectID>& objectIDs)
{
    MutexLock store(m_StoreMutex);
    for (uint32_t k = 0; k < count; ++k)
    {
        SerializedObjectID objectID;
        const TypeRecord* type = nullptr;
        if (m_IDTable.InstanceIDToObjectID(ids[k], objectID))
        {
            if (AssetFile* file = m_Files.GetFile(objectID.serializedFileIndex))
                type = file->GetTypeOfObject(objectID.localIdentifierInFile);
        }
        types.push_back(type);
        objectIDs.push_back(objectID);
    }
}

void ObjectStore::GetStoredTypes(const InstanceID* ids, uint32_t count, dynamic_array<const TypeRecord*>& types)
{
    dynamic_array<SerializedObjectID> unused(kLabelTempAlloc);
    GetStoredTypesAndIDs(ids, count, types, unused);
}

void ObjectStore::GetAllObjectsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs,
                                      dynamic_array<const TypeRecord*>& types)
{
    MutexLock store(m_StoreMutex);
    m_Files.GetAllObjectsOfFile(path, localIDs, types);
}

void ObjectStore::GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs)
{
    MutexLock store(m_StoreMutex);
    m_Files.GetLocalIDsOfFile(path, localIDs);
}

void ObjectStore::GetInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& ids)
{
    MutexLock store(m_StoreMutex);
    dynamic_array<int64_t> localIDs(kLabelTempAlloc);
    m_Files.GetLocalIDsOfFile(path, localIDs);
    int32_t index = m_Files.FindOrAddFile(path, true);
    for (int64_t localID : localIDs)
        ids.insert(m_IDTable.GetOrCreateInstanceID(SerializedObjectID{index, localID}));
    m_IDTable.CollectLoadedInstanceIDs(index, ids);
}

void ObjectStore::GetInstanceIDsOfFile(const EngineString& path, dynamic_array<InstanceID>& ids)
{
    std::set<InstanceID> ordered;
    GetInstanceIDsOfFile(path, ordered);
    ids.reserve(ids.size() + uint32_t(ordered.size()));
    for (InstanceID id : ordered)
        ids.push_back(id);
}

uint32_t ObjectStore::GetInstanceIDsOfFile(const EngineString& path)
{
    std::set<InstanceID> ordered;
    GetInstanceIDsOfFile(path, ordered);
    return uint32_t(ordered.size());
}

const TypeRecord* GetTypeOfInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    {
        ObjectMapLock hold;
        if (Object* object = GetInstanceIdMap().Find(id))
            return object->GetType();
    }
    ObjectStore* store = GetObjectStoreInstance();
    const TypeRecord* stored = store != nullptr ? store->GetStoredTypeOfInstanceID(id) : nullptr;
    return stored != nullptr && stored->factory != nullptr ? stored : nullptr;
}

int32_t GetPersistentTypeIDOfInstanceID(InstanceID id)
{
    const TypeRecord* type = GetTypeOfInstanceID(id);
    return type != nullptr ? type->persistentTypeID : -1;
}
