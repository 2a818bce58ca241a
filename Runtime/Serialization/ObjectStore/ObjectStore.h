#pragma once

// The process-wide owner of everything that ties a loaded object to the serialized file it came from.
// It owns the file table (FileTable.h) and the objects a load has produced but not handed over yet
// (PendingObjectTable.h), and itself keeps the persistent instance id table, the active read and write
// files, the loads of single objects and of batches, and the object model's seam. Every dereference of
// a persistent reference whose object is not in memory ends in LoadObject.
//
// Locks, all recursive, taken in this order: the store mutex (the id table, the active files; held for
// the whole of every object read and around every file-table call that opens or unloads a file), the
// pending table's mutex, then either the object lock of the instance-id map or the file table's mutex
// (never both). Reading an object never loads another: references read only fix the target's instance id.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Serialization/AssetFiles/ExternalFileReference.h"
#include "Runtime/Serialization/ObjectStore/FileTable.h"
#include "Runtime/Serialization/ObjectStore/PendingObjectTable.h"
#include "Runtime/Serialization/ObjectStore/PersistentIDTable.h"

#include <cstdint>
#include <set>

class AssetFile;
class AwakeQueue;
class Object;
struct LoadProgress;
struct TypeRecord;

// The preload operation's queue of instance IDs, filled on the loading thread and read on the main
// thread; the store only appends to it.
class InstanceIDQueue
{
public:
    virtual ~InstanceIDQueue() = default;
    virtual void Push(InstanceID id) = 0;
};

// Which of the two active files: the one objects are read from, or the one being written.
enum class ActiveFileKind
{
    kRead,
    kWrite,
};

class ObjectStore : public IObjectStore
{
public:
    ObjectStore();
    ~ObjectStore() override;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // The file table; the calls below forward to it under the store mutex.
    FileTable& GetFileTable() { return m_Files; }
    int32_t FindOrAddFileByReference(const ExternalFileReference& reference, bool create);
    int32_t FindOrAddFile(const EngineString& path, bool create);
    EngineString PathAt(int32_t index) const;
    ExternalFileReference ExternalReferenceAt(int32_t index) const;
    uint32_t GetFileCount() const { return m_Files.GetFileCount(); }
    AssetFile* OpenFile(const EngineString& path);
    EngineString GetLoadErrorMessage(const EngineString& path);

    // The store mutex, to make several calls atomic.
    void Lock() { m_StoreMutex.Lock(); }
    void Unlock() { m_StoreMutex.Unlock(); }

    // Reserves the id of a (path, local id) pair without opening or loading anything.
    InstanceID GetInstanceIDFromPathAndLocalID(const EngineString& path, int64_t localID);
    InstanceID ReferenceToInstanceID(const ExternalFileReference& reference, int64_t localID);
    // The reading side of a persistent reference in the file of fileIndex: 0 for path id 0, for a file
    // id that is not among the file's externals, and (reported) without a valid file.
    InstanceID FileReferenceToInstanceID(int32_t fileIndex, int32_t fileID, int64_t pathID);
    // The writing side, into the active write file: an external reference is added for a file the
    // written file does not reference yet. (0, 0) for ids of no file and (reported) without a file.
    void InstanceIDToFileReference(InstanceID id, int32_t& fileID, int64_t& pathID);
    void SetActiveFile(ActiveFileKind kind, int32_t index);
    void ClearActiveFile(ActiveFileKind kind);
    int32_t GetActiveReadFile() const { return m_ActiveReadFile; }

    // Loads one object by id with the objects its read produced; null for unknown, missing and
    // destroyed objects, and (reported) when asked while an object is being read.
    Object* LoadObject(InstanceID id) override;
    // Reads the object without handing it over; it stays pending.
    Object* LoadObjectLocked(InstanceID id);
    // For reads that need a referenced object itself: the live or pending object, else one produced
    // now and read before the current load ends.
    Object* ProduceWithoutRead(InstanceID id);
    Object* FindPendingObject(InstanceID id);
    Object* FindCompletedPendingObject(InstanceID id);
    // Registers and awakes a pending object whose read completed; null otherwise.
    Object* TakeCompletedPendingObject(InstanceID id);
    // The same without waiting for the loading mutex: kBusy while another thread holds it.
    enum class TakeResult
    {
        kTaken,
        kNotPending,
        kBusy,
    };
    TakeResult TryTakeCompletedPendingObject(InstanceID id, Object*& object);
    // The mutex of the objects being loaded, which TryTakeCompletedPendingObject only tries.
    Mutex& GetLoadingMutex() { return m_Pending.GetMutex(); }
    bool HasPendingObjects();

    // Reads every pending object that no read has claimed, until none is left.
    void ReadUnreadPendingObjects();
    // Hands every pending object over: registered at once, then awoken in queue order.
    void AwakePendingObjects();
    // ReadUnreadPendingObjects and AwakePendingObjects until nothing is pending.
    void IntegratePendingObjects();
    void SetAbortLoading(bool abort) { m_AbortLoading = abort; }

    // ---- Batch loads. Each holds the store mutex throughout; the objects it reads stay pending. ----
    // Reads count objects of the file by local ID (count -1: every loadable object, their number added
    // to progress.total) and the objects their reads produced. instanceIDs, when given, receives their
    // IDs. Contiguous mode gives the objects IDs from a range that closes when the load ends, so they are
    // read as run-time objects; it applies only when every local ID fits a granted range, else the file
    // loads normally and its objects stay persistent. True (failed) only when the file cannot be opened.
    bool LoadFileObjects(const EngineString& path, const int64_t* localIDs, InstanceID* instanceIDs, int32_t count,
                         bool contiguous, LoadProgress& progress);
    // Every object of the file, then handed over at once.
    bool LoadFileCompletely(const EngineString& path);
    // Objects already pending or in memory are neither read nor reported, but count for progress; IDs
    // of unknown or destroyed objects are passed over.
    void LoadObjects(const InstanceID* ids, uint32_t count, LoadProgress& progress);
    // Sets to 0 the IDs of objects that are pending or in memory.
    void DropAlreadyLoadedIDs(InstanceID* ids, uint32_t count);
    // Reads an object in memory again from its file, in place, and awakes it.
    bool ReloadFromDisk(Object& object);
    // The background hand-over: the IDs of all pending objects in awake order; the objects stay pending
    // until the main thread takes each with TakeCompletedPendingObject.
    void TakePendingForIntegration(InstanceIDQueue& queue);
    // The listed pending objects into the caller's queue, which awakes them; IDs not pending are skipped.
    void MovePendingObjectsToQueue(const InstanceID* ids, uint32_t count, AwakeQueue& queue);
    void MoveAllPendingToQueue(AwakeQueue& queue);
    bool HasUnreadPendingObjects();
    uint32_t GetPendingBucketCount();

    // ---- Stream files and unloading, forwarded to the file table (see there) ----
    bool LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options, uint32_t baseOffset,
                        int64_t dataEnd);
    bool IsStreamFileLoaded(const EngineString& path);
    bool IsFileOpen(const EngineString& path);
    // The file keeps its index and its objects their IDs.
    void UnloadFile(const EngineString& path, bool dropDestroyedList);
    void UnloadUnusedFiles();
    void UnloadAllFiles();
    void UnloadStreamFiles();
    void ResetHighestLocalID(const EngineString& path);
    bool IsLocalIDDestroyed(int32_t fileIndex, int64_t localID);

    // ---- What the files hold, without loading ----
    const TypeRecord* GetStoredTypeOfInstanceID(InstanceID id);
    const TypeRecord* GetStoredTypeOfLocalObject(const EngineString& path, int64_t localID);
    // One entry per ID, null (and {-1, 0}) where the ID names nothing stored.
    void GetStoredTypes(const InstanceID* ids, uint32_t count, dynamic_array<const TypeRecord*>& types);
    void GetStoredTypesAndIDs(const InstanceID* ids, uint32_t count, dynamic_array<const TypeRecord*>& types,
                              dynamic_array<SerializedObjectID>& objectIDs);
    // The loadable objects of the file that were not destroyed, in object-table order (the file table's).
    void GetAllObjectsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs,
                             dynamic_array<const TypeRecord*>& types);
    void GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs);
    // Those objects' IDs (made as needed) with the file's mapped IDs whose objects are in memory: added
    // to a set, appended to an array in ascending order without repeats, or counted.
    void GetInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& ids);
    void GetInstanceIDsOfFile(const EngineString& path, dynamic_array<InstanceID>& ids);
    uint32_t GetInstanceIDsOfFile(const EngineString& path);

    // Path remaps, forwarded to the file table (see there).
    void SetPathRemap(const EngineString& path, const EngineString& replacement);
    EngineString ResolveFilePath(const EngineString& path) const;
    // The open file that holds the object of the id, or null (unknown id, no file, not in it,
    // destroyed). Store mutex held.
    AssetFile* FileOfInstanceID(InstanceID id, SerializedObjectID& objectID);

    // The id table under the store mutex.
    bool InstanceIDToObjectID(InstanceID id, SerializedObjectID& objectID);
    InstanceID ObjectIDToInstanceID(const SerializedObjectID& objectID);
    int64_t GetLocalIdentifierOfInstanceID(InstanceID id);
    EngineString GetPathOfInstanceID(InstanceID id);
    bool RemoveInstanceIDsOfFile(const EngineString& path);
    void GetLoadedInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& loaded);
    void GetLoadedInstanceIDsOfFile(int32_t fileIndex, std::set<InstanceID>& loaded);
    void SetHighestInstanceID(InstanceID highest);
    // The caller holds the store mutex.
    PersistentIDTable& GetIDTable() { return m_IDTable; }

    // The object model's seam.
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override;
    Object* FindProducedObject(InstanceID id) override { return FindCompletedPendingObject(id); }
    bool IsObjectAvailable(InstanceID id) override;
    void MakeObjectUnpersistent(InstanceID id, UnpersistKind kind) override;
    void InstanceIDToFileReference(InstanceID id, FileReference& reference) override;
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& id) override;

private:
    // Under the pending table's mutex; the entry lives until the next insert into the table.
    PendingObject* FindOrProducePending(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id,
                                        bool markRequested);
    Object* ProduceForFile(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, int32_t mode);
    void BindScript(Object& object, int32_t fileIndex, const FileReference& script);
    // The object is resolved and its file open; reads it and marks it complete.
    void ReadPendingObject(AssetFile& file, const SerializedObjectID& objectID, InstanceID id, Object& object,
                           bool persistent = true);
    // A pending object read by a batch: read, marked complete and reported.
    void ReadBatchObject(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, bool persistent,
                         LoadProgress& progress);
    void MarkLocalIDDestroyed(InstanceID id);

    // Let go after the file table has released its files.
    PendingObjectTable m_Pending;
    FileTable m_Files;
    PersistentIDTable m_IDTable;
    int32_t m_ActiveReadFile = -1;
    int32_t m_ActiveWriteFile = -1;
    // Taken again by every table operation, so that a caller from another thread cannot slip past it.
    mutable Mutex m_StoreMutex;
    bool m_AbortLoading = false;
};

// Made once at start-up, before any file loads; installs itself as the object model's store and
// registers the standard value converters.
ObjectStore* CreateObjectStore();
ObjectStore* GetObjectStoreInstance();
void DestroyObjectStore();

// The run-time type of an ID, in memory or on disk (classes without a factory give null).
const TypeRecord* GetTypeOfInstanceID(InstanceID id);
int32_t GetPersistentTypeIDOfInstanceID(InstanceID id);

// With produceOnly (reads that need the object itself): ProduceWithoutRead; otherwise the live object,
// else for a positive id the store's load.
Object* InstanceIDToObjectOrProduce(InstanceID id, bool produceOnly);
