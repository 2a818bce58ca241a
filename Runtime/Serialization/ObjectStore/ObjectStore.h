#pragma once

// The process-wide owner of everything that ties a loaded object to the serialized file it came from:
// the file table (one slot per path ever named; its index is the file's global index for the whole
// run), per file the maps between the file's local file ids and global indices, the persistent
// instance id table, and the objects that a load has produced but not handed over yet. Files open
// lazily on first use. Every dereference of a persistent reference whose object is not in memory ends
// in LoadObject.
//
// Locks, all recursive, taken in this order: the store mutex (file table, maps, ids, the active
// files; held for the whole of every object read), the loading mutex (the pending objects), then the
// object lock of the instance-id map. Reading an object never loads another: references read only fix
// the target's instance id. A pending object is found through the store but not through the
// instance-id map until its load hands it over for awakening.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Core/Utility/JenkinsIntegerHash.h"
#include "Runtime/Serialization/AssetFiles/ExternalFileReference.h"
#include "Runtime/Serialization/AssetFiles/FileIDMap.h"
#include "Runtime/Serialization/ObjectStore/PersistentIDTable.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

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

struct FileSlot
{
    // Null while the file is not open.
    AssetFile* file;
    // The largest local id the file's object table held over all its openings.
    int64_t highestLocalID;
    // Local ids of destroyed objects that must not load again; made on the first destruction.
    dynamic_array<int64_t>* destroyedLocalIDs;
    // The result of the last opening; 0 success, 1 version too new, -1 invalid.
    int32_t loadError;
};

struct PendingObject
{
    InstanceID instanceID;
    // Produced, not yet in the instance-id map.
    Object* object;
    bool readComplete;
    // A read has started or is decided; unrequested objects are read at the end of the load.
    bool readRequested;
};

// The file table as the rest of the store reaches it: a derived store could resolve files by GUID.
class ObjectFileTable
{
public:
    virtual ~ObjectFileTable() = default;
    virtual int32_t FindOrAddFileByReference(const ExternalFileReference& reference, bool create) = 0;
    // -1 for an unknown path when create is false.
    virtual int32_t FindOrAddFile(const EngineString& path, bool create) = 0;
    virtual EngineString PathAt(int32_t index) const = 0;
    virtual ExternalFileReference ExternalReferenceAt(int32_t index) const = 0;
};

constexpr uint32_t kObjectStoreBlockSize = 7168;

class ObjectStore : public ObjectFileTable, public IObjectStore
{
public:
    ObjectStore();
    ~ObjectStore() override;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // The file table. Paths that differ only in ASCII letter case share a slot; the first spelling
    // given is kept.
    int32_t FindOrAddFileByReference(const ExternalFileReference& reference, bool create) override;
    int32_t FindOrAddFile(const EngineString& path, bool create) override;
    EngineString PathAt(int32_t index) const override;
    ExternalFileReference ExternalReferenceAt(int32_t index) const override;
    uint32_t GetFileCount() const { return m_Files.size(); }

    // The store mutex, to make several calls atomic.
    void Lock() { m_StoreMutex.Lock(); }
    void Unlock() { m_StoreMutex.Unlock(); }

    // The slot of a valid index, its file opened when it exists. The caller holds the store mutex for
    // as long as it uses the slot; the reference stays valid until the next file is added.
    FileSlot& GetOrOpenFile(int32_t index);
    AssetFile* OpenFile(const EngineString& path);
    // Why the file could not be opened; empty when it opened (or does not exist).
    EngineString GetLoadErrorMessage(const EngineString& path);
    AssetFile* GetFile(int32_t index);
    FileSlot* GetOrOpenFileByPath(const EngineString& path);

    // Reserves the id of a (path, local id) pair without opening or loading anything.
    InstanceID GetInstanceIDFromPathAndLocalID(const EngineString& path, int64_t localID);
    InstanceID ReferenceToInstanceID(const ExternalFileReference& reference, int64_t localID);
    // The reading side of a persistent reference in the file of fileIndex: 0 for path id 0, for a file
    // id that is not among the file's externals, and (reported) without a valid file.
    InstanceID FileReferenceToInstanceID(int32_t fileIndex, int32_t fileID, int64_t pathID);
    // The writing side, into the active write file: an external reference is added for a file the
    // written file does not reference yet. (0, 0) for ids of no file and (reported) without a file.
    void InstanceIDToFileReference(InstanceID id, int32_t& fileID, int64_t& pathID);
    // kind 0 read, 1 write.
    void SetActiveFile(int32_t kind, int32_t index);
    void ClearActiveFile(int32_t kind);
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

    // ---- Stream files and unloading ----
    // Adds a file that lives inside a mounted archive; false for a path already open (reported), a
    // missing source and a file that does not open.
    bool LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options, uint32_t baseOffset,
                        int64_t dataEnd);
    bool IsStreamFileLoaded(const EngineString& path);
    bool IsFileOpen(const EngineString& path);
    // The file keeps its index and its objects their IDs; objects in memory are not touched.
    void UnloadFile(const EngineString& path, bool dropDestroyedList);
    // Unloads every open file but stream files and files that remember destroyed objects.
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
    // The loadable objects of the file that were not destroyed, in object-table order.
    void GetAllObjectsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs,
                             dynamic_array<const TypeRecord*>& types);
    void GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs);
    // Those objects' IDs (made as needed) with the file's mapped IDs whose objects are in memory: added
    // to a set, appended to an array in ascending order without repeats, or counted.
    void GetInstanceIDsOfFile(const EngineString& path, std::set<InstanceID>& ids);
    void GetInstanceIDsOfFile(const EngineString& path, dynamic_array<InstanceID>& ids);
    uint32_t GetInstanceIDsOfFile(const EngineString& path);

    // Redirections of paths before a file opens, by case-insensitive path; the first remap of a path
    // wins, an empty replacement removes it.
    void SetPathRemap(const EngineString& path, const EngineString& replacement);
    EngineString ResolveFilePath(const EngineString& path) const;
    // The open file that holds the object, or null (no file, not in it, destroyed). Store mutex held.
    AssetFile* FileForObject(int32_t fileIndex, int64_t localID);
    // FileForObject of the id's file and local id, or null for an unknown id. Store mutex held.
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
    void MakeObjectUnpersistent(InstanceID id, int32_t destroying) override;
    void InstanceIDToFileReference(InstanceID id, FileReference& reference) override;
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& id) override;

private:
    using PendingTable =
        google::dense_hash_map<InstanceID, PendingObject, JenkinsIntegerHash, std::equal_to<InstanceID>>;
    using PathIndex = std::map<EngineString, int32_t>;

    void RegisterExternalReferences(int32_t index);
    // Under the loading mutex; the entry lives until the next insert into the table.
    PendingObject* FindOrProducePending(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id,
                                        bool markRequested);
    Object* ProduceForFile(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, int32_t mode);
    void BindScript(Object& object, int32_t fileIndex, const FileReference& script);
    // Entered with the loading mutex held; always releases it.
    Object* TakeCompletedPendingObjectAndUnlock(InstanceID id);
    // The object is resolved and its file open; reads it and marks it complete.
    void ReadPendingObject(AssetFile& file, const SerializedObjectID& objectID, InstanceID id, Object& object,
                           bool persistent = true);
    // A pending object read by a batch: read, marked complete and reported.
    void ReadBatchObject(AssetFile& file, int32_t fileIndex, int64_t localID, InstanceID id, bool persistent,
                         LoadProgress& progress);
    // An empty table of the starting size, after each hand-over.
    void ResetPendingTable();
    // Every pending object that has one into the queue, in table order. Under the loading mutex.
    void QueueAllPending(AwakeQueue& queue) const;
    void UnloadSlot(int32_t index);
    bool IsDestroyed(const FileSlot& slot, int64_t localID) const;
    void MarkLocalIDDestroyed(InstanceID id);
    bool IsValidFileIndex(int32_t index) const { return index >= 0 && uint32_t(index) < m_Files.size(); }

    dynamic_array<FileSlot> m_Files;
    PathIndex m_PathToIndex;
    std::vector<EngineString> m_Paths;
    std::vector<FileIDMap> m_GlobalToLocalFileIDs;
    std::vector<FileIDMap> m_LocalToGlobalFileIDs;
    PersistentIDTable m_IDTable;
    std::vector<std::pair<EngineString, EngineString>> m_PathRemaps;
    int32_t m_ActiveReadFile = -1;
    int32_t m_ActiveWriteFile = -1;
    std::set<EngineString> m_StreamFilePaths;
    // Taken again by every table operation, so that a caller from another thread cannot slip past it.
    mutable Mutex m_StoreMutex;
    Mutex m_LoadingMutex;
    Mutex m_StreamPathMutex;
    PendingTable m_Pending;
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
