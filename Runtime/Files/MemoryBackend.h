#pragma once

// The backend that keeps a tree of files and directories in memory. Each file's bytes live in a shared
// DataStore; a directory is an entry without one. Paths are case-insensitive for A to Z: the table is
// keyed by the lower-cased path inside the backend (after the prefix), and each entry remembers the
// letter case its creator used for listings. Only paths that something created have entries: making
// a/b/c creates no a or a/b.
//
// The shared instance (prefix "mem:/") belongs to the virtual file system and claims every path that
// contains its prefix while it is registered; private instances have the empty prefix, accept every
// path and are reached by attaching entries to them directly.
//
// Locks: the backend's recursive mutex guards the table and every entry and is taken before a store's
// mutex, never after one. Reads and writes through an open stream take only the store's.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/DataStore.h"
#include "Runtime/Files/FileSystemBackend.h"

#include <map>
#include <string_view>
#include <vector>

struct MemoryEntry
{
    // The file's bytes, one reference held; null for a directory.
    DataStore* store = nullptr;
    DateTime modificationTime;
    // kLockUnlock, kLockShared while the entry's own streams read it, kLockExclusive while one writes.
    int32_t lockState = kLockUnlock;
    uint32_t attributes = 0;
    // Set on both entries of a Copy: the first of them to open for writing takes a private copy of the
    // store, so neither sees the other's writes.
    bool sharesStore = false;
    // The creator's letter case when it differs from the key; empty otherwise.
    EngineString displayPath;
    // Streams opened on this entry and still open; they decide lockState.
    uint32_t openReaders = 0;
    uint32_t openWriters = 0;
    // The table and each open stream: an entry deleted or moved away while streams are open stays
    // until they close, out of the table, so closing needs no lookup.
    uint32_t holders = 1;
    bool inTable = true;
};

// For the folder a: a, A/b and a/b/c are inside; ab and a.txt are not. No lock, no lookup.
bool IsSubPathCaseInsensitive(const EngineString& path, const EngineString& folder);

class MemoryBackend : public FileSystemBackend
{
public:
    explicit MemoryBackend(const char* prefix);
    ~MemoryBackend() override;
    MemoryBackend(const MemoryBackend&) = delete;
    MemoryBackend& operator=(const MemoryBackend&) = delete;

    // Modes kFileOpenRead to kFileOpenAppend; a missing file opened for writing is created empty. A
    // writer excludes every other open; readers do not exclude a writer. A directory opens for
    // reading only, as an empty stream.
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override;
    // Its files are in memory: any whole range is served.
    bool ReadAtIfCached(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Tell(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry&) override {}
    const char* Name() override { return "Memory"; }
    bool GetParentPath(FileEntry& entry, EngineString& parent) override;
    const char* GetFileName(FileEntry& entry) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasAttribute4(FileEntry& entry) override;
    bool IsSymLink(FileEntry&) override { return false; }
    DateTime ModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteTree(FileEntry&) override { return false; }
    bool RealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry& entry, LockMode mode) override;
    // Shares the source's store with the destination: one reference, no bytes copied.
    bool Copy(FileEntry& source, FileEntry& destination) override;
    // Carries the source and everything below it, with their stores, to the destination's path.
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool ExistsUnlessFlagged(FileEntry&, bool) override { return false; }
    // Records in key order; the caller's value is ignored.
    bool Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                   EnumerateFlags flags) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // Serves the caller's bytes in place as the file at the path (replacing what was there); with
    // ownership the bytes are freed under "File" when the file goes.
    bool AddMemoryFile(const char* path, void* data, uint32_t size, bool takeOwnership);
    // True while only the root exists.
    bool IsEmpty();
    // The file's whole content as one run, the store locked until UnlockFileData gets the pointer back
    // (also after the file was deleted). False (outputs untouched) for a directory or a missing path.
    // While it holds the data, the caller uses the store only: other calls of the backend take the
    // backend's mutex, which comes before a store's.
    bool LockFileData(const char* path, void*& data, uint64_t& size);
    bool UnlockFileData(const char* path, void* data);
    // References on the file's store; 0 for a directory or a missing path.
    int32_t GetStoreRefCount(const char* path);
    // The entry at the path or null; the caller holds Mutex().
    MemoryEntry* FindEntry(const char* path);
    Mutex& GetMutex() { return m_Mutex; }

private:
    struct KeyLess
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
        bool operator()(const EngineString& a, const EngineString& b) const { return View(a) < View(b); }
        bool operator()(const EngineString& a, std::string_view b) const { return View(a) < b; }
        bool operator()(std::string_view a, const EngineString& b) const { return a < View(b); }
        static std::string_view View(const EngineString& s) { return std::string_view(s.c_str(), s.size()); }
    };
    using EntryTable = std::map<EngineString, MemoryEntry*, KeyLess,
                                LabelledStlAllocator<std::pair<const EngineString, MemoryEntry*>, kLabelFile>>;
    class PathKey;
    struct LockedData
    {
        DataStore* store;
        void* data;
        EngineString key;
    };

    MemoryEntry* Find(std::string_view key);
    // Null only when memory runs out.
    MemoryEntry* GetOrCreate(const PathKey& path, bool isDirectory);
    MemoryEntry* GetOrCreateEntry(const char* path, bool isDirectory);
    // Releases the entry's store and frees it; the next position.
    EntryTable::iterator RemoveEntry(EntryTable::iterator position);
    static void RefreshLockState(MemoryEntry& entry);
    static void DropHolder(MemoryEntry* entry);
    EntryTable::iterator FirstDescendant(EntryTable::iterator top, std::string_view key);

    EntryTable m_Table;
    Mutex m_Mutex;
    EngineString m_Prefix;
    // Data handed out by LockFileData: found again without the backend mutex, which must not be
    // taken while the store's is held.
    Mutex m_LockedMutex;
    std::vector<LockedData, LabelledStlAllocator<LockedData, kLabelFile>> m_Locked;
};
