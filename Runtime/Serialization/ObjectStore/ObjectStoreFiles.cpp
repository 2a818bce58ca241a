// The object store's stream files, unloading, and the queries about what its files hold.

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include <algorithm>

bool ObjectStore::IsDestroyed(const FileSlot& slot, int64_t localID) const
{
    return slot.destroyedLocalIDs != nullptr &&
           std::find(slot.destroyedLocalIDs->begin(), slot.destroyedLocalIDs->end(), localID) !=
               slot.destroyedLocalIDs->end();
}

bool ObjectStore::LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options,
                                 uint32_t baseOffset, int64_t dataEnd)
{
    MutexLock store(m_StoreMutex);
    int32_t index = FindOrAddFile(path, true);
    if (m_Files[index].file != nullptr)
    {
        LogMessage("Tryng to load a stream which is already loaded.", 0, "", 0, kLogModeError);
        return false;
    }
    if (!FileExists(sourcePath))
        return false;
    AssetFile* file = VELTO_NEW(AssetFile, kLabelSerialization)(kLabelSerialization);
    if (file == nullptr)
        return false;
    m_Files[index].file = file;
    ResourceImage* noImages[kResourceImageGroupCount] = {};
    int32_t result =
        file->Init(sourcePath.c_str(), noImages, kObjectStoreBlockSize, false, options, baseOffset, dataEnd);
    m_Files[index].loadError = result;
    if (result != kAssetFileOk)
    {
        m_Files[index].file = nullptr;
        file->Release();
        return false;
    }
    file->SetLoadedFromStream(true);
    RegisterExternalReferences(index);
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.insert(path);
    return true;
}

bool ObjectStore::IsStreamFileLoaded(const EngineString& path)
{
    MutexLock streams(m_StreamPathMutex);
    return m_StreamFilePaths.count(path) != 0;
}

bool ObjectStore::IsFileOpen(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    int32_t index = FindOrAddFile(path, false);
    return index != -1 && m_Files[index].file != nullptr;
}

void ObjectStore::UnloadSlot(int32_t index)
{
    FileSlot& slot = m_Files[index];
    slot.file->Release();
    slot.file = nullptr;
    m_GlobalToLocalFileIDs[index].Clear();
    m_LocalToGlobalFileIDs[index].Clear();
}

void ObjectStore::UnloadFile(const EngineString& path, bool dropDestroyedList)
{
    MutexLock store(m_StoreMutex);
    int32_t index = FindOrAddFile(path, false);
    if (index == -1 || m_Files[index].file == nullptr)
        return;
    if (dropDestroyedList)
    {
        VELTO_DELETE(m_Files[index].destroyedLocalIDs, kLabelSerialization);
        m_Files[index].destroyedLocalIDs = nullptr;
    }
    UnloadSlot(index);
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.erase(path);
}

void ObjectStore::UnloadUnusedFiles()
{
    MutexLock store(m_StoreMutex);
    int unloaded = 0;
    int kept = 0;
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        FileSlot& slot = m_Files[index];
        if (slot.file == nullptr)
            continue;
        // Unloading a file that remembers destroyed objects would bring them back.
        bool hasDestroyed = slot.destroyedLocalIDs != nullptr && !slot.destroyedLocalIDs->empty();
        if (slot.file->IsLoadedFromStream() || hasDestroyed)
        {
            ++kept;
            continue;
        }
        VELTO_DELETE(slot.destroyedLocalIDs, kLabelSerialization);
        slot.destroyedLocalIDs = nullptr;
        UnloadSlot(int32_t(index));
        ++unloaded;
    }
    PrintToConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

void ObjectStore::UnloadAllFiles()
{
    MutexLock store(m_StoreMutex);
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        if (m_Files[index].file != nullptr)
            UnloadSlot(int32_t(index));
    }
}

void ObjectStore::UnloadStreamFiles()
{
    MutexLock store(m_StoreMutex);
    for (uint32_t index = 0; index < m_Files.size(); ++index)
    {
        if (m_Files[index].file != nullptr && m_Files[index].file->IsLoadedFromStream())
            UnloadSlot(int32_t(index));
    }
    MutexLock streams(m_StreamPathMutex);
    m_StreamFilePaths.clear();
}

void ObjectStore::ResetHighestLocalID(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    m_Files[FindOrAddFile(path, true)].highestLocalID = 0;
}

bool ObjectStore::IsLocalIDDestroyed(int32_t fileIndex, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    return IsValidFileIndex(fileIndex) && IsDestroyed(m_Files[fileIndex], localID);
}

const TypeRecord* ObjectStore::GetStoredTypeOfInstanceID(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID objectID;
    if (!m_IDTable.InstanceIDToObjectID(id, objectID) || !IsValidFileIndex(objectID.serializedFileIndex))
        return nullptr;
    AssetFile* file = GetOrOpenFile(objectID.serializedFileIndex).file;
    return file != nullptr ? file->GetTypeOfObject(objectID.localIdentifierInFile) : nullptr;
}

const TypeRecord* ObjectStore::GetStoredTypeOfLocalObject(const EngineString& path, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    AssetFile* file = GetOrOpenFile(FindOrAddFile(path, true)).file;
    return file != nullptr ? file->GetTypeOfObject(localID) : nullptr;
}

void ObjectStore::GetStoredTypesAndIDs(const InstanceID* ids, uint32_t count, dynamic_array<const TypeRecord*>& types,
                                       dynamic_array<SerializedObjectID>& objectIDs)
{
    MutexLock store(m_StoreMutex);
    for (uint32_t k = 0; k < count; ++k)
    {
        SerializedObjectID objectID;
        const TypeRecord* type = nullptr;
        if (m_IDTable.InstanceIDToObjectID(ids[k], objectID) && IsValidFileIndex(objectID.serializedFileIndex))
        {
            if (AssetFile* file = GetOrOpenFile(objectID.serializedFileIndex).file)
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
    uint32_t firstNew = localIDs.size();
    GetLocalIDsOfFile(path, localIDs);
    AssetFile* file = GetOrOpenFile(FindOrAddFile(path, true)).file;
    for (uint32_t k = firstNew; k < localIDs.size(); ++k)
        types.push_back(file->GetTypeOfObject(localIDs[k]));
}

void ObjectStore::GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs)
{
    MutexLock store(m_StoreMutex);
    FileSlot& slot = GetOrOpenFile(FindOrAddFile(path, true));
    if (slot.file == nullptr)
        return;
    uint32_t firstNew = localIDs.size();
    slot.file->GetAllLocalIDs(localIDs);
    int64_t* kept = std::remove_if(localIDs.begin() + firstNew, localIDs.end(),
                                   [&](int64_t localID) { return IsDestroyed(slot, localID); });
    localIDs.resize_uninitialized(uint32_t(kept - localIDs.begin()));
}

void ObjectStore::GetInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& ids)
{
    MutexLock store(m_StoreMutex);
    dynamic_array<int64_t> localIDs(kLabelTempAlloc);
    GetLocalIDsOfFile(path, localIDs);
    int32_t index = FindOrAddFile(path, true);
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
