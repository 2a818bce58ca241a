#pragma once

// The object store's file table: one slot per path ever named (its index is the file's global index for
// the whole run), per file the maps between its local file ids and global indices, the path remaps, the
// stream files and unloading. Files open lazily on first use.
//
// Its mutex guards the table's own containers and no other lock of the store is taken under it, so the
// store may call in while holding its own mutex and the pending table's. The store calls every operation that opens,
// unloads or hands out a file under the store mutex, which keeps a file open for as long as a read of it runs.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/AssetFiles/ExternalFileReference.h"
#include "Runtime/Serialization/AssetFiles/FileIDMap.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class AssetFile;
struct TypeRecord;

constexpr uint32_t kObjectStoreBlockSize = 7168;

// Why the last opening of a file failed; the values are AssetFile::Init's results.
enum class FileLoadError : int32_t
{
    kNone = 0,
    kVersionTooNew = 1,
    kInvalid = -1,
};

struct FileSlot
{
    // Null while the file is not open.
    AssetFile* file;
    // The largest local id the file's object table held over all its openings.
    int64_t highestLocalID;
    // Local ids of destroyed objects that must not load again; made on the first destruction.
    dynamic_array<int64_t>* destroyedLocalIDs;
    // The result of the last opening.
    FileLoadError loadError;
};

// The file table as the rest of the store reaches it: a derived table could resolve files by GUID.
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

class FileTable : public ObjectFileTable
{
public:
    FileTable();
    ~FileTable() override;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // Paths that differ only in ASCII letter case share a slot; the first spelling given is kept.
    int32_t FindOrAddFileByReference(const ExternalFileReference& reference, bool create) override;
    int32_t FindOrAddFile(const EngineString& path, bool create) override;
    EngineString PathAt(int32_t index) const override;
    ExternalFileReference ExternalReferenceAt(int32_t index) const override;
    uint32_t GetFileCount() const;
    bool IsValidFileIndex(int32_t index) const;

    // The slot of a valid index, its file opened when it exists. The reference stays valid until the
    // next file is added.
    FileSlot& GetOrOpenFile(int32_t index);
    AssetFile* OpenFile(const EngineString& path);
    // Why the file could not be opened; empty when it opened (or does not exist).
    EngineString GetLoadErrorMessage(const EngineString& path);
    // The open file of a valid index, or null.
    AssetFile* GetFile(int32_t index);
    // The open file that holds the object, or null (no file, not in it, destroyed).
    AssetFile* FileForObject(int32_t fileIndex, int64_t localID);

    // The global index of a local file id of the file of fileIndex (a valid index; 0 is the file
    // itself); false for a file id that is not among its externals.
    bool FindGlobalFileIndex(int32_t fileIndex, int32_t fileID, int32_t& globalIndex);
    // The local file id under which the open file of fileIndex refers to globalIndex, adding an external
    // reference when it has none yet; -1 when fileIndex names no open file.
    int32_t LocalFileIDFor(int32_t fileIndex, int32_t globalIndex);

    // Redirections of paths before a file opens, by case-insensitive path; the first remap of a path
    // wins, an empty replacement removes it.
    void SetPathRemap(const EngineString& path, const EngineString& replacement);
    EngineString ResolveFilePath(const EngineString& path) const;

    // Adds a file that lives inside a mounted archive; false for a path already open (reported), a
    // missing source and a file that does not open.
    bool LoadStreamFile(const EngineString& path, const EngineString& sourcePath, uint32_t options, uint32_t baseOffset,
                        int64_t dataEnd);
    bool IsStreamFileLoaded(const EngineString& path);
    bool IsFileOpen(const EngineString& path);
    // The file keeps its index; objects in memory are not touched.
    void UnloadFile(const EngineString& path, bool dropDestroyedList);
    // Unloads every open file but stream files and files that remember destroyed objects.
    void UnloadUnusedFiles();
    void UnloadAllFiles();
    void UnloadStreamFiles();
    void ResetHighestLocalID(const EngineString& path);

    // Remembered while the file stays open (or keeps its list), so the object does not load again.
    void MarkLocalIDDestroyed(int32_t fileIndex, int64_t localID);
    bool IsLocalIDDestroyed(int32_t fileIndex, int64_t localID);

    const TypeRecord* GetStoredTypeOfLocalObject(const EngineString& path, int64_t localID);
    // The loadable objects of the file that were not destroyed, in object-table order.
    void GetAllObjectsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs,
                             dynamic_array<const TypeRecord*>& types);
    void GetLocalIDsOfFile(const EngineString& path, dynamic_array<int64_t>& localIDs);

private:
    using PathIndex = std::map<EngineString, int32_t>;

    void RegisterExternalReferences(int32_t index);
    void UnloadSlot(int32_t index);
    bool IsDestroyed(const FileSlot& slot, int64_t localID) const;

    dynamic_array<FileSlot> m_Files;
    PathIndex m_PathToIndex;
    std::vector<EngineString> m_Paths;
    std::vector<FileIDMap> m_GlobalToLocalFileIDs;
    std::vector<FileIDMap> m_LocalToGlobalFileIDs;
    std::vector<std::pair<EngineString, EngineString>> m_PathRemaps;
    std::set<EngineString> m_StreamFilePaths;
    mutable Mutex m_Mutex;
    // Taken under m_Mutex or alone, for the stream-path queries.
    Mutex m_StreamPathMutex;
};
