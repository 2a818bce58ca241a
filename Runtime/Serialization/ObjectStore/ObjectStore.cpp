#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"
#include "Runtime/Serialization/Streams/ResourceImage.h"
#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"

#include <algorithm>

namespace
{
const char kRecursiveSerialization[] =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";

ObjectStore* s_ObjectStore = nullptr;

ExternalFileReference ExternalReferenceAtPath(const EngineString& path)
{
    ExternalFileReference reference;
    reference.path = EngineString(path.c_str(), path.size(), kLabelString);
    return reference;
}

bool IsBuiltinResourcesPath(const EngineString& path)
{
    return CompareCaseInsensitive(path.c_str(), "library/velto default resources") == 0 ||
           CompareCaseInsensitive(path.c_str(), "library/velto editor resources") == 0;
}

bool IsDerivedFromClass(const TypeRecord& type, const char* className)
{
    const TypeRecord* base = FindTypeByName(className);
    return base != nullptr && type.IsDerivedFrom(*base);
}

const ScriptHolderOperations* FindScriptHolderOperations(const TypeRecord& type)
{
    for (int32_t i = 0; i < type.attributeCount; ++i)
    {
        if (type.attributes[i].type == &ScriptHolderAttribute::s_Type && type.attributes[i].data != nullptr)
            return static_cast<const ScriptHolderOperations*>(type.attributes[i].data);
    }
    return nullptr;
}

Object* FindLiveUnderObjectLock(InstanceID id)
{
    ObjectMapLock hold;
    return GetInstanceIdMap().Find(id);
}

void RegisterUnderObjectLock(Object& object)
{
    ObjectMapLock hold;
    RegisterDeferredObjectInMap(&object);
}

struct PathRemapLess
{
    bool operator()(const std::pair<EngineString, EngineString>& entry, const EngineString& path) const
    {
        return CompareCaseInsensitive(entry.first.c_str(), path.c_str()) < 0;
    }
};
} // namespace

ObjectStore::ObjectStore() : m_Files(kLabelManager)
{
    m_Pending.set_empty_key(-1);
    m_Pending.set_deleted_key(-2);
}

ObjectStore::~ObjectStore()
{
    {
        MutexLock store(m_StoreMutex);
        for (FileSlot& slot : m_Files)
        {
            VELTO_DELETE(slot.destroyedLocalIDs, kLabelSerialization);
            slot.destroyedLocalIDs = nullptr;
            if (slot.file != nullptr)
                slot.file->Release();
            slot.file = nullptr;
        }
    }
    MutexLock loading(m_LoadingMutex);
    m_Pending.clear();
}

// ---- The file table ----

int32_t ObjectStore::FindOrAddFileByReference(const ExternalFileReference& reference, bool create)
{
    return FindOrAddFile(reference.path, create);
}

int32_t ObjectStore::FindOrAddFile(const EngineString& path, bool create)
{
    MutexLock store(m_StoreMutex);
    // ASCII letters only: other bytes, separators and dot segments stay as given.
    EngineString folded = ToLower(path);
    PathIndex::iterator found = m_PathToIndex.lower_bound(folded);
    if (found != m_PathToIndex.end() && found->first == folded)
        return found->second;
    if (!create)
        return -1;
    int32_t index = int32_t(m_Paths.size());
    m_PathToIndex.emplace_hint(found, folded, index);
    m_Paths.push_back(path);
    m_Files.push_back(FileSlot{nullptr, 0, nullptr, 0});
    m_GlobalToLocalFileIDs.emplace_back(kLabelSerialization);
    m_LocalToGlobalFileIDs.emplace_back(kLabelSerialization);
    return index;
}

EngineString ObjectStore::PathAt(int32_t index) const
{
    MutexLock store(m_StoreMutex);
    if (index < 0 || uint32_t(index) >= m_Paths.size())
        return EngineString(kLabelString);
    return m_Paths[index];
}

ExternalFileReference ObjectStore::ExternalReferenceAt(int32_t index) const
{
    return ExternalReferenceAtPath(PathAt(index));
}

FileSlot& ObjectStore::GetOrOpenFile(int32_t index)
{
    MutexLock store(m_StoreMutex);
    if (m_Files[index].file != nullptr)
        return m_Files[index];
    EngineString path = PathAt(index);
    if (path.empty())
        return m_Files[index];
    EngineString resolved = ResolveFilePath(path);
    if (!FileExists(resolved))
        return m_Files[index];

    uint32_t options = IsBuiltinResourcesPath(path) ? kAssetFileOptionBuiltinResources : 0;
    AssetFile* file = VELTO_NEW(AssetFile, kLabelSerialization)(kLabelSerialization);
    m_Files[index].file = file;

    ResourceImage* images[kResourceImageGroupCount] = {};
    const char* extensions[] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        EngineString imagePath = PathWithExtension(resolved, extensions[i]);
        if (FileExists(imagePath))
            images[i] = VELTO_NEW(ResourceImage, kLabelFile)(imagePath.c_str());
    }
    int32_t result = file->Init(resolved.c_str(), images, kObjectStoreBlockSize, false, options, 0, -1);
    m_Files[index].loadError = result;
    if (result != kAssetFileOk)
    {
        m_Files[index].file = nullptr;
        file->Release();
        return m_Files[index];
    }
    RegisterExternalReferences(index);
    return m_Files[index];
}

void ObjectStore::RegisterExternalReferences(int32_t index)
{
    AssetFile* file = m_Files[index].file;
    m_Files[index].highestLocalID = std::max(m_Files[index].highestLocalID, file->GetHighestLocalID());
    // Adding a file grows the table and the map vectors: nothing is held across FindOrAddFile.
    for (uint32_t i = 0; i < file->GetExternalCount(); ++i)
    {
        int32_t global = FindOrAddFileByReference(file->GetExternal(i), true);
        m_GlobalToLocalFileIDs[index].Set(global, int32_t(i + 1));
        m_LocalToGlobalFileIDs[index].Set(int32_t(i + 1), global);
    }
    // Local file id 0 always means the file itself.
    m_GlobalToLocalFileIDs[index].Set(index, 0);
    m_LocalToGlobalFileIDs[index].Set(0, index);
}

AssetFile* ObjectStore::OpenFile(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    return GetOrOpenFile(FindOrAddFile(path, true)).file;
}

EngineString ObjectStore::GetLoadErrorMessage(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    int32_t result = GetOrOpenFile(FindOrAddFile(path, true)).loadError;
    if (result == kAssetFileVersionTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this version "
                            "of Velto supports.",
                            path.c_str());
    if (result == kAssetFileInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
    return EngineString();
}

AssetFile* ObjectStore::GetFile(int32_t index)
{
    MutexLock store(m_StoreMutex);
    return IsValidFileIndex(index) ? GetOrOpenFile(index).file : nullptr;
}

FileSlot* ObjectStore::GetOrOpenFileByPath(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    return &GetOrOpenFile(FindOrAddFile(path, true));
}

// ---- References ----

InstanceID ObjectStore::GetInstanceIDFromPathAndLocalID(const EngineString& path, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID id;
    id.serializedFileIndex = FindOrAddFile(path, true);
    id.localIdentifierInFile = localID;
    return m_IDTable.GetOrCreateInstanceID(id);
}

InstanceID ObjectStore::ReferenceToInstanceID(const ExternalFileReference& reference, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID id;
    id.serializedFileIndex = FindOrAddFileByReference(reference, true);
    id.localIdentifierInFile = localID;
    return m_IDTable.GetOrCreateInstanceID(id);
}

InstanceID ObjectStore::FileReferenceToInstanceID(int32_t fileIndex, int32_t fileID, int64_t pathID)
{
    if (pathID == 0)
        return 0;
    if (!IsValidFileIndex(fileIndex))
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "A file reference (%d, %lld) was read while no file is being read.", fileID,
                            (long long)pathID);
        return 0;
    }
    SerializedObjectID id;
    id.localIdentifierInFile = pathID;
    if (fileID == 0)
        id.serializedFileIndex = fileIndex;
    else if (!m_LocalToGlobalFileIDs[fileIndex].Find(fileID, id.serializedFileIndex))
        return 0;
    return m_IDTable.GetOrCreateInstanceID(id);
}

void ObjectStore::InstanceIDToFileReference(InstanceID id, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    SerializedObjectID objectID;
    if (id == 0 || !m_IDTable.InstanceIDToObjectID(id, objectID))
        return;
    int32_t written = m_ActiveWriteFile;
    if (!IsValidFileIndex(written) || m_Files[written].file == nullptr)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "The reference to instance %d was written while no file is being written.", id);
        return;
    }
    int32_t local = 0;
    if (!m_GlobalToLocalFileIDs[written].Find(objectID.serializedFileIndex, local))
    {
        AssetFile* file = m_Files[written].file;
        file->AddExternalReference(ExternalReferenceAt(objectID.serializedFileIndex));
        local = int32_t(file->GetExternalCount());
        m_GlobalToLocalFileIDs[written].Set(objectID.serializedFileIndex, local);
        m_LocalToGlobalFileIDs[written].Set(local, objectID.serializedFileIndex);
    }
    fileID = local;
    pathID = objectID.localIdentifierInFile;
}

void ObjectStore::SetActiveFile(int32_t kind, int32_t index)
{
    (kind == 0 ? m_ActiveReadFile : m_ActiveWriteFile) = index;
}

void ObjectStore::ClearActiveFile(int32_t kind)
{
    SetActiveFile(kind, -1);
}

void ObjectStore::InstanceIDToFileReference(InstanceID id, FileReference& reference)
{
    MutexLock store(m_StoreMutex);
    InstanceIDToFileReference(id, reference.m_FileID, reference.m_PathID);
}

void ObjectStore::FileReferenceToInstanceID(const FileReference& reference, InstanceID& id)
{
    MutexLock store(m_StoreMutex);
    id = FileReferenceToInstanceID(m_ActiveReadFile, reference.m_FileID, reference.m_PathID);
}

// ---- Loading ----

Object* ObjectStore::LoadObject(InstanceID id)
{
    m_LoadingMutex.Lock();
    if (Object* completed = TakeCompletedPendingObjectAndUnlock(id))
        return completed;

    MutexLock store(m_StoreMutex);
    // The store mutex serialises reads, so an active read file is a read on this very thread.
    if (m_ActiveReadFile != -1)
    {
        CoreLogReport(kRecursiveSerialization, kLogModeError, __FILE__, __LINE__);
        return nullptr;
    }
    // Another thread may have loaded and handed the object over while this one waited for the store:
    // reading it again would make a second object under the same id.
    if (Object* live = FindLiveUnderObjectLock(id))
        return live;
    Object* object = LoadObjectLocked(id);
    if (object != nullptr)
        IntegratePendingObjects();
    return object;
}

Object* ObjectStore::TakeCompletedPendingObject(InstanceID id)
{
    m_LoadingMutex.Lock();
    return TakeCompletedPendingObjectAndUnlock(id);
}

Object* ObjectStore::TakeCompletedPendingObjectAndUnlock(InstanceID id)
{
    PendingTable::iterator found = m_Pending.find(id);
    if (found == m_Pending.end() || !found->second.readComplete)
    {
        m_LoadingMutex.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    m_Pending.erase(found);
    RegisterUnderObjectLock(*object);
    m_LoadingMutex.Unlock();
    AwakeObject(*object, kDidLoadFromDisk);
    return object;
}

Object* ObjectStore::LoadObjectLocked(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    {
        MutexLock loading(m_LoadingMutex);
        PendingTable::iterator found = m_Pending.find(id);
        // Read or being read: never a second time.
        if (found != m_Pending.end() && found->second.readRequested)
            return found->second.object;
    }
    SerializedObjectID objectID;
    AssetFile* file = FileOfInstanceID(id, objectID);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    {
        MutexLock loading(m_LoadingMutex);
        PendingObject* entry =
            FindOrProducePending(*file, objectID.serializedFileIndex, objectID.localIdentifierInFile, id, true);
        if (entry == nullptr)
            return nullptr;
        object = entry->object;
    }
    ReadPendingObject(*file, objectID, id, *object);
    return object;
}

void ObjectStore::ReadPendingObject(AssetFile& file, const SerializedObjectID& objectID, InstanceID id, Object& object,
                                    bool persistent)
{
    int32_t previousReadFile = m_ActiveReadFile;
    m_ActiveReadFile = objectID.serializedFileIndex;
    const TypeTree* storedTypeTree = nullptr;
    bool readWithConversion = false;
    file.ReadObject(objectID.localIdentifierInFile, 1, persistent, storedTypeTree, readWithConversion, object);
    m_ActiveReadFile = previousReadFile;

    MutexLock loading(m_LoadingMutex);
    object.AwakeOnLoadingThread();
    PendingTable::iterator found = m_Pending.find(id);
    if (found != m_Pending.end())
        found->second.readComplete = true;
}

PendingObject* ObjectStore::FindOrProducePending(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id,
                                                 bool markRequested)
{
    PendingTable::iterator found = m_Pending.find(id);
    if (found != m_Pending.end())
    {
        if (markRequested)
            found->second.readRequested = true;
        return &found->second;
    }
    Object* object = ProduceForFile(file, fileIndex, localID, id, kCreateDeferRegistration);
    if (object == nullptr)
        return nullptr;
    std::pair<PendingTable::iterator, bool> inserted =
        m_Pending.insert(PendingTable::value_type(id, PendingObject{id, object, false, markRequested}));
    return &inserted.first->second;
}

Object* ObjectStore::ProduceForFile(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, int32_t mode)
{
    const TypeRecord* type = nullptr;
    FileReference script;
    MemoryLabel label = kLabelBaseObject;
    if (!file.GetObjectTypeAndScript(localID, type, script, label))
        return nullptr;
    Object* object = Object::Produce(type, id, label, CreationMode(mode));
    if (object == nullptr)
    {
        if (type != nullptr)
            CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Could not produce class with ID %d.",
                                type->persistentTypeID);
        else
            CoreLogReport("Could not produce class with NULL type.", kLogModeError, __FILE__, __LINE__);
        return nullptr;
    }
    if (script.m_PathID != 0)
        BindScript(*object, fileIndex, script);
    return object;
}

void ObjectStore::BindScript(Object& object, int32_t fileIndex, const FileReference& script)
{
    const TypeRecord& type = *object.GetType();
    bool behaviour = IsDerivedFromClass(type, "MonoBehaviour");
    const ScriptHolderOperations* holder = behaviour ? nullptr : FindScriptHolderOperations(type);
    if (!behaviour && holder == nullptr)
        return;

    InstanceID scriptID = FileReferenceToInstanceID(fileIndex, script.m_FileID, script.m_PathID);
    // The script itself is not loaded here: only one already in memory or being loaded is bound.
    Object* found = nullptr;
    PendingTable::iterator pending = m_Pending.find(scriptID);
    if (pending != m_Pending.end())
        found = pending->second.object;
    else if (scriptID != 0)
        found = FindLiveUnderObjectLock(scriptID);
    Object* monoScript = found != nullptr && IsDerivedFromClass(*found->GetType(), "MonoScript") ? found : nullptr;

    if (behaviour)
    {
        if (IScriptCacheBinding* binding = GetInstalledScriptCacheBinding())
        {
            void* managedClass = monoScript != nullptr ? binding->GetManagedClass(*monoScript) : nullptr;
            binding->SetScriptCache(object, scriptID, managedClass, monoScript);
        }
        return;
    }
    holder->setScript(object, monoScript != nullptr ? scriptID : 0);
}

Object* ObjectStore::ProduceWithoutRead(InstanceID id)
{
    if (id == 0)
        return nullptr;
    // Its callers read an object, so they hold the store mutex already; taking it first keeps the one
    // lock order for any other caller.
    MutexLock store(m_StoreMutex);
    MutexLock loading(m_LoadingMutex);
    if (Object* live = FindLiveUnderObjectLock(id))
        return live;
    PendingTable::iterator found = m_Pending.find(id);
    if (found != m_Pending.end())
        return found->second.object;
    SerializedObjectID objectID;
    AssetFile* file = FileOfInstanceID(id, objectID);
    if (file == nullptr)
        return nullptr;
    PendingObject* entry =
        FindOrProducePending(*file, objectID.serializedFileIndex, objectID.localIdentifierInFile, id, false);
    return entry != nullptr ? entry->object : nullptr;
}

Object* ObjectStore::FindPendingObject(InstanceID id)
{
    MutexLock loading(m_LoadingMutex);
    PendingTable::iterator found = m_Pending.find(id);
    return found != m_Pending.end() ? found->second.object : nullptr;
}

Object* ObjectStore::FindCompletedPendingObject(InstanceID id)
{
    MutexLock loading(m_LoadingMutex);
    PendingTable::iterator found = m_Pending.find(id);
    return found != m_Pending.end() && found->second.readComplete ? found->second.object : nullptr;
}

bool ObjectStore::HasPendingObjects()
{
    MutexLock loading(m_LoadingMutex);
    return !m_Pending.empty();
}

void ObjectStore::ReadUnreadPendingObjects()
{
    MutexLock store(m_StoreMutex);
    dynamic_array<InstanceID> unread(kLabelTempAlloc);
    unread.reserve(100);
    while (!m_AbortLoading)
    {
        unread.resize_uninitialized(0);
        {
            MutexLock loading(m_LoadingMutex);
            for (PendingTable::const_iterator entry = m_Pending.begin(); entry != m_Pending.end(); ++entry)
            {
                if (!entry->second.readRequested)
                    unread.push_back(entry->first);
            }
        }
        if (unread.empty())
            return;
        for (InstanceID id : unread)
        {
            if (LoadObjectLocked(id) == nullptr)
            {
                // Its file no longer supplies it: without the mark it would be collected forever.
                MutexLock loading(m_LoadingMutex);
                PendingTable::iterator found = m_Pending.find(id);
                if (found != m_Pending.end())
                    found->second.readRequested = true;
            }
            if (m_AbortLoading)
                return;
        }
    }
}

void ObjectStore::AwakePendingObjects()
{
    // A single object, the common load of one dereference, needs no queue.
    Object* single = nullptr;
    {
        MutexLock loading(m_LoadingMutex);
        if (m_Pending.size() == 1 && m_Pending.begin()->second.object != nullptr)
        {
            single = m_Pending.begin()->second.object;
            ResetPendingTable();
        }
    }
    if (single != nullptr)
    {
        RegisterUnderObjectLock(*single);
        AwakeObject(*single, kDidLoadFromDisk);
        return;
    }
    AwakeQueue queue(kLabelTempAlloc);
    {
        MutexLock loading(m_LoadingMutex);
        QueueAllPending(queue);
        ResetPendingTable();
    }
    queue.RegisterAll();
    queue.AwakeAllLoaded();
}

void ObjectStore::IntegratePendingObjects()
{
    MutexLock store(m_StoreMutex);
    MutexLock loading(m_LoadingMutex);
    while (!m_Pending.empty())
    {
        ReadUnreadPendingObjects();
        AwakePendingObjects();
    }
}

// ---- Paths and files of objects ----

void ObjectStore::SetPathRemap(const EngineString& path, const EngineString& replacement)
{
    std::vector<std::pair<EngineString, EngineString>>::iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathRemapLess());
    bool present = found != m_PathRemaps.end() && CompareCaseInsensitive(found->first.c_str(), path.c_str()) == 0;
    if (!replacement.empty())
    {
        if (!present)
            m_PathRemaps.insert(found, std::make_pair(path, replacement));
        return;
    }
    if (present)
        m_PathRemaps.erase(found);
}

EngineString ObjectStore::ResolveFilePath(const EngineString& path) const
{
    std::vector<std::pair<EngineString, EngineString>>::const_iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathRemapLess());
    if (found != m_PathRemaps.end() && CompareCaseInsensitive(found->first.c_str(), path.c_str()) == 0)
        return found->second;
    return GetAbsolutePath(path);
}

AssetFile* ObjectStore::FileForObject(int32_t fileIndex, int64_t localID)
{
    if (!IsValidFileIndex(fileIndex))
        return nullptr;
    FileSlot& slot = GetOrOpenFile(fileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(localID))
        return nullptr;
    if (slot.destroyedLocalIDs != nullptr && std::find(slot.destroyedLocalIDs->begin(), slot.destroyedLocalIDs->end(),
                                                       localID) != slot.destroyedLocalIDs->end())
        return nullptr;
    return slot.file;
}

AssetFile* ObjectStore::FileOfInstanceID(InstanceID id, SerializedObjectID& objectID)
{
    if (!m_IDTable.InstanceIDToObjectID(id, objectID))
        return nullptr;
    return FileForObject(objectID.serializedFileIndex, objectID.localIdentifierInFile);
}

bool ObjectStore::IsObjectAvailable(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID objectID;
    AssetFile* file = FileOfInstanceID(id, objectID);
    if (file == nullptr)
        return false;
    const TypeRecord* type = file->GetTypeOfObject(objectID.localIdentifierInFile);
    return type != nullptr && !type->isAbstract;
}

void ObjectStore::MarkLocalIDDestroyed(InstanceID id)
{
    SerializedObjectID objectID;
    if (!m_IDTable.InstanceIDToObjectID(id, objectID) || !IsValidFileIndex(objectID.serializedFileIndex))
        return;
    FileSlot& slot = GetOrOpenFile(objectID.serializedFileIndex);
    if (slot.file == nullptr)
        return;
    if (slot.destroyedLocalIDs == nullptr)
        slot.destroyedLocalIDs = VELTO_NEW(dynamic_array<int64_t>, kLabelSerialization)(kLabelSerialization);
    slot.destroyedLocalIDs->push_back(objectID.localIdentifierInFile);
}

void ObjectStore::MakeObjectUnpersistent(InstanceID id, int32_t destroying)
{
    // Loaders register objects concurrently: look up under the object lock, and let it go before the
    // store mutex is taken, which comes first in the lock order.
    Object* object = nullptr;
    {
        ObjectMapLock hold;
        object = GetInstanceIdMap().Find(id);
    }
    if (object != nullptr && !object->IsPersistent())
        return;
    MutexLock store(m_StoreMutex);
    if (destroying == 1)
        MarkLocalIDDestroyed(id);
    m_IDTable.RemoveInstanceID(id);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// ---- The id table ----

bool ObjectStore::InstanceIDToObjectID(InstanceID id, SerializedObjectID& objectID)
{
    MutexLock store(m_StoreMutex);
    return m_IDTable.InstanceIDToObjectID(id, objectID);
}

InstanceID ObjectStore::ObjectIDToInstanceID(const SerializedObjectID& objectID)
{
    MutexLock store(m_StoreMutex);
    return m_IDTable.GetOrCreateInstanceID(objectID);
}

int64_t ObjectStore::GetLocalIdentifierOfInstanceID(InstanceID id)
{
    SerializedObjectID objectID;
    InstanceIDToObjectID(id, objectID);
    return objectID.localIdentifierInFile;
}

EngineString ObjectStore::GetPathOfInstanceID(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID objectID;
    if (!m_IDTable.InstanceIDToObjectID(id, objectID))
        return EngineString(kLabelString);
    return PathAt(objectID.serializedFileIndex);
}

bool ObjectStore::RemoveInstanceIDsOfFile(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    int32_t index = FindOrAddFile(path, false);
    if (index == -1)
        return false;
    dynamic_array<InstanceID> removed(kLabelTempAlloc);
    m_IDTable.RemoveFile(index, removed);
    return true;
}

void ObjectStore::GetLoadedInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& loaded)
{
    MutexLock store(m_StoreMutex);
    int32_t index = FindOrAddFile(path, false);
    if (index != -1)
        m_IDTable.CollectLoadedInstanceIDs(index, loaded);
}

void ObjectStore::GetLoadedInstanceIDsOfFile(int32_t fileIndex, std::set<InstanceID>& loaded)
{
    MutexLock store(m_StoreMutex);
    m_IDTable.CollectLoadedInstanceIDs(fileIndex, loaded);
}

void ObjectStore::SetHighestInstanceID(InstanceID highest)
{
    MutexLock store(m_StoreMutex);
    m_IDTable.SetHighestInstanceID(highest);
}

Object* ObjectStore::InstanceIDToObjectThreadSafe(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* live = FindLiveUnderObjectLock(id))
        return live;
    if (Object* completed = FindCompletedPendingObject(id))
        return completed;
    return id > 0 ? LoadObject(id) : nullptr;
}

// ---- The singleton ----

ObjectStore* CreateObjectStore()
{
    s_ObjectStore = VELTO_NEW(ObjectStore, kLabelManager)();
    InterfaceSlot<IObjectStore>::Set(s_ObjectStore);
    // Before any file is read: converting reads need them.
    RegisterStandardConverters();
    return s_ObjectStore;
}

ObjectStore* GetObjectStoreInstance()
{
    return s_ObjectStore;
}

void DestroyObjectStore()
{
    if (InterfaceSlot<IObjectStore>::Get() == s_ObjectStore)
        InterfaceSlot<IObjectStore>::Set(nullptr);
    VELTO_DELETE(s_ObjectStore, kLabelManager);
    s_ObjectStore = nullptr;
}

Object* InstanceIDToObjectOrProduce(InstanceID id, bool produceOnly)
{
    if (id == 0)
        return nullptr;
    if (produceOnly)
    {
        if (s_ObjectStore != nullptr)
            return s_ObjectStore->ProduceWithoutRead(id);
        return FindLiveUnderObjectLock(id);
    }
    if (Object* live = GetInstanceIdMap().Find(id))
        return live;
    return id > 0 && s_ObjectStore != nullptr ? s_ObjectStore->LoadObject(id) : nullptr;
}
