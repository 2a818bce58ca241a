#include "Runtime/Serialization/ObjectStore/ObjectStore.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFiles/AssetFile.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/ObjectStore/IScriptCacheBinding.h"
#include "Runtime/Serialization/Transfer/TypeConversionRegistry.h"

#include <algorithm>

namespace
{
const char kRecursiveSerialization[] =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";

ObjectStore* s_ObjectStore = nullptr;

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

} // namespace

ObjectStore::ObjectStore() = default;

ObjectStore::~ObjectStore() = default;

// ---- The file table ----

int32_t ObjectStore::FindOrAddFileByReference(const ExternalFileReference& reference, bool create)
{
    MutexLock store(m_StoreMutex);
    return m_Files.FindOrAddFileByReference(reference, create);
}

int32_t ObjectStore::FindOrAddFile(const EngineString& path, bool create)
{
    MutexLock store(m_StoreMutex);
    return m_Files.FindOrAddFile(path, create);
}

EngineString ObjectStore::PathAt(int32_t index) const
{
    MutexLock store(m_StoreMutex);
    return m_Files.PathAt(index);
}

ExternalFileReference ObjectStore::ExternalReferenceAt(int32_t index) const
{
    return m_Files.ExternalReferenceAt(index);
}

AssetFile* ObjectStore::OpenFile(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    return m_Files.OpenFile(path);
}

EngineString ObjectStore::GetLoadErrorMessage(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    return m_Files.GetLoadErrorMessage(path);
}

// ---- References ----

InstanceID ObjectStore::GetInstanceIDFromPathAndLocalID(const EngineString& path, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID id;
    id.serializedFileIndex = m_Files.FindOrAddFile(path, true);
    id.localIdentifierInFile = localID;
    return m_IDTable.GetOrCreateInstanceID(id);
}

InstanceID ObjectStore::ReferenceToInstanceID(const ExternalFileReference& reference, int64_t localID)
{
    MutexLock store(m_StoreMutex);
    SerializedObjectID id;
    id.serializedFileIndex = m_Files.FindOrAddFileByReference(reference, true);
    id.localIdentifierInFile = localID;
    return m_IDTable.GetOrCreateInstanceID(id);
}

InstanceID ObjectStore::FileReferenceToInstanceID(int32_t fileIndex, int32_t fileID, int64_t pathID)
{
    if (pathID == 0)
        return 0;
    if (!m_Files.IsValidFileIndex(fileIndex))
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
    else if (!m_Files.FindGlobalFileIndex(fileIndex, fileID, id.serializedFileIndex))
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
    int32_t local = m_Files.LocalFileIDFor(m_ActiveWriteFile, objectID.serializedFileIndex);
    if (local < 0)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "The reference to instance %d was written while no file is being written.", id);
        return;
    }
    fileID = local;
    pathID = objectID.localIdentifierInFile;
}

void ObjectStore::SetActiveFile(ActiveFileKind kind, int32_t index)
{
    (kind == ActiveFileKind::kRead ? m_ActiveReadFile : m_ActiveWriteFile) = index;
}

void ObjectStore::ClearActiveFile(ActiveFileKind kind)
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
    if (Object* completed = TakeCompletedPendingObject(id))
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
    Object* object = m_Pending.TakeCompleted(id);
    if (object != nullptr)
        AwakeObject(*object, kDidLoadFromDisk);
    return object;
}

ObjectStore::TakeResult ObjectStore::TryTakeCompletedPendingObject(InstanceID id, Object*& object)
{
    object = nullptr;
    Mutex& loading = m_Pending.GetMutex();
    if (!loading.TryLock())
        return TakeResult::kBusy;
    // The mutex is recursive: the take locks it again and the awake runs after both unlocks.
    Object* taken = m_Pending.TakeCompleted(id);
    loading.Unlock();
    if (taken == nullptr)
        return TakeResult::kNotPending;
    AwakeObject(*taken, kDidLoadFromDisk);
    object = taken;
    return TakeResult::kTaken;
}

Object* ObjectStore::LoadObjectLocked(InstanceID id)
{
    MutexLock store(m_StoreMutex);
    {
        MutexLock loading(m_Pending.GetMutex());
        // Read or being read: never a second time.
        if (PendingObject* found = m_Pending.Find(id); found != nullptr && found->readRequested)
            return found->object;
    }
    SerializedObjectID objectID;
    AssetFile* file = FileOfInstanceID(id, objectID);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    {
        MutexLock loading(m_Pending.GetMutex());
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

    MutexLock loading(m_Pending.GetMutex());
    object.AwakeOnLoadingThread();
    m_Pending.MarkComplete(id);
}

PendingObject* ObjectStore::FindOrProducePending(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id,
                                                 bool markRequested)
{
    if (PendingObject* found = m_Pending.Find(id))
    {
        if (markRequested)
            found->readRequested = true;
        return found;
    }
    Object* object = ProduceForFile(file, fileIndex, localID, id, kCreateDeferRegistration);
    if (object == nullptr)
        return nullptr;
    return m_Pending.Insert(id, object, markRequested);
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
    if (PendingObject* pending = m_Pending.Find(scriptID))
        found = pending->object;
    else if (scriptID != 0)
        found = FindLiveUnderObjectLock(scriptID);
    Object* monoScript = found != nullptr && IsDerivedFromClass(*found->GetType(), "MonoScript") ? found : nullptr;

    if (behaviour)
    {
        if (IScriptCacheBinding* binding = InterfaceSlot<IScriptCacheBinding>::Get())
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
    MutexLock loading(m_Pending.GetMutex());
    if (Object* live = FindLiveUnderObjectLock(id))
        return live;
    if (PendingObject* found = m_Pending.Find(id))
        return found->object;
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
    return m_Pending.FindObject(id);
}

Object* ObjectStore::FindCompletedPendingObject(InstanceID id)
{
    return m_Pending.FindCompletedObject(id);
}

bool ObjectStore::HasPendingObjects()
{
    return !m_Pending.IsEmpty();
}

void ObjectStore::ReadUnreadPendingObjects()
{
    MutexLock store(m_StoreMutex);
    dynamic_array<InstanceID> unread(kLabelTempAlloc);
    unread.reserve(100);
    while (!m_AbortLoading)
    {
        unread.resize_uninitialized(0);
        m_Pending.CollectUnread(unread);
        if (unread.empty())
            return;
        for (InstanceID id : unread)
        {
            if (LoadObjectLocked(id) == nullptr)
            {
                // Its file no longer supplies it: without the mark it would be collected forever.
                m_Pending.MarkRequested(id);
            }
            if (m_AbortLoading)
                return;
        }
    }
}

void ObjectStore::AwakePendingObjects()
{
    // A single object, the common load of one dereference, needs no queue.
    if (Object* single = m_Pending.TakeSingle())
    {
        RegisterUnderObjectLock(*single);
        AwakeObject(*single, kDidLoadFromDisk);
        return;
    }
    AwakeQueue queue(kLabelTempAlloc);
    m_Pending.TakeAllIntoQueue(queue);
    queue.RegisterAll();
    queue.AwakeAllLoaded();
}

void ObjectStore::IntegratePendingObjects()
{
    MutexLock store(m_StoreMutex);
    MutexLock loading(m_Pending.GetMutex());
    while (!m_Pending.IsEmpty())
    {
        ReadUnreadPendingObjects();
        AwakePendingObjects();
    }
}

// ---- Paths and files of objects ----

void ObjectStore::SetPathRemap(const EngineString& path, const EngineString& replacement)
{
    m_Files.SetPathRemap(path, replacement);
}

EngineString ObjectStore::ResolveFilePath(const EngineString& path) const
{
    return m_Files.ResolveFilePath(path);
}

AssetFile* ObjectStore::FileOfInstanceID(InstanceID id, SerializedObjectID& objectID)
{
    if (!m_IDTable.InstanceIDToObjectID(id, objectID))
        return nullptr;
    return m_Files.FileForObject(objectID.serializedFileIndex, objectID.localIdentifierInFile);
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
    if (m_IDTable.InstanceIDToObjectID(id, objectID))
        m_Files.MarkLocalIDDestroyed(objectID.serializedFileIndex, objectID.localIdentifierInFile);
}

void ObjectStore::MakeObjectUnpersistent(InstanceID id, UnpersistKind kind)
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
    if (kind == UnpersistKind::kDestroy)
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
    return m_Files.PathAt(objectID.serializedFileIndex);
}

bool ObjectStore::RemoveInstanceIDsOfFile(const EngineString& path)
{
    MutexLock store(m_StoreMutex);
    int32_t index = m_Files.FindOrAddFile(path, false);
    if (index == -1)
        return false;
    dynamic_array<InstanceID> removed(kLabelTempAlloc);
    m_IDTable.RemoveFile(index, removed);
    return true;
}

void ObjectStore::GetLoadedInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& loaded)
{
    MutexLock store(m_StoreMutex);
    int32_t index = m_Files.FindOrAddFile(path, false);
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
