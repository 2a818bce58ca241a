#pragma once

// Serves what mounted archive containers hold as read-only files below folders of the virtual file
// system. Archives come in three ways: archive files mounted by path (the backend opens and holds their
// readers), readers registered by their owners (AddArchive: the owner keeps them alive until
// RemoveArchive), and archives whose bytes lie in memory. Every node of every registered archive is
// published in one ordered path table; when several archives name a path, the one registered last
// serves it, and within one archive the later node.
//
// Keys: a path loses the backend's prefix, or else the archive folder of the first registered archive
// whose folder begins it (an empty folder matches every path), then one leading '/'. No separator is
// needed after either: with the prefix "archive:/", archive:/a and archive:a both have the key a.
//
// Locks: one recursive mutex guards every table; it is taken inside the virtual file system's lock
// and before a memory backend's, and the backend never calls the virtual file system while holding
// it. Reads of an open file touch only the file's own stream. Made under the label "File".

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchivePathHashMap.h"
#include "Runtime/Files/FileSystemBackend.h"

#include <map>
#include <string_view>

class ArchiveReader;
class MemoryBackend;
struct ArchiveNode;

class ArchiveBackend : public FileSystemBackend
{
public:
    // The prefix is kept without one trailing '/'.
    explicit ArchiveBackend(const char* prefix);
    // Releases the archives it mounted itself; registered readers stay their owners'.
    ~ArchiveBackend() override;
    ArchiveBackend(const ArchiveBackend&) = delete;
    ArchiveBackend& operator=(const ArchiveBackend&) = delete;

    // Opens the archive file (its reader reports why it cannot) and publishes its nodes, each key the
    // mount point (empty when null) followed by the node's path. False when it cannot be opened, the
    // path text is mounted already (the first mount stays) or is a reserved table marker.
    bool MountArchive(const char* path, const char* mountPoint);
    // False when the path text is not mounted.
    bool UnmountArchive(const char* path);
    // Registers an open reader without taking a reference; a reader registered twice is listed twice
    // and keeps its keys until its last registration goes. Always true.
    bool AddArchive(ArchiveReader* reader);
    // Takes one registration of the reader away. Always true.
    bool RemoveArchive(ArchiveReader* reader);
    bool HasArchives();

    // Serves the bytes as a file "memarchive<N>" of a private memory backend and mounts it with an
    // empty archive folder (so the backend then claims every path). With ownership the bytes are freed
    // under "File" when the archive goes, also when mounting fails; without it the caller keeps them
    // alive while mounted. False when they do not open or the address is mounted already.
    bool MountMemoryArchive(void* bytes, uint32_t size, bool takeOwnership);
    bool UnmountMemoryArchive(const void* bytes);

    // Read only: any other mode is refused quietly.
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    // False without an open file.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Tell(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return CanHandle(path); }
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry&) override {}
    const char* Name() override { return "Archive"; }
    bool GetParentPath(FileEntry& entry, EngineString& parent) override;
    // The whole path.
    const char* GetFileName(FileEntry& entry) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasAttribute4(FileEntry&) override { return false; }
    bool IsSymLink(FileEntry&) override { return false; }
    DateTime ModificationTime(FileEntry&) override { return DateTime(); }
    bool IsLocked(FileEntry&) override { return false; }
    bool QueryExtendedInfo(FileEntry&, FileExtendedInfo&) override { return false; }
    bool SetAttributes(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileEntry&) override { return false; }
    bool CreateFileExclusive(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteTree(FileEntry&) override { return false; }
    bool RealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, LockMode) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool ExistsUnlessFlagged(FileEntry&, bool) override { return false; }
    // Records in key order; with an absolute path each starts with its archive's folder and '/'. A
    // record too long for FileInfo is skipped with a warning and makes the result false.
    bool Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                   EnumerateFlags flags) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    struct PathSlot
    {
        ArchiveReader* reader;
        const ArchiveNode* node;
        // Nodes of the registered archives that name the key: when the serving archive goes, a
        // count above 0 says another one takes the key over.
        uint32_t namers;
    };
    struct KeyLess
    {
        using is_transparent = void;
        // Unsigned bytes over the shorter length, then the shorter first: string_view's order.
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
        bool operator()(const EngineString& a, const EngineString& b) const { return View(a) < View(b); }
        bool operator()(const EngineString& a, std::string_view b) const { return View(a) < b; }
        bool operator()(std::string_view a, const EngineString& b) const { return a < View(b); }
    };
    using PathTable = std::map<EngineString, PathSlot, KeyLess,
                               LabelledStlAllocator<std::pair<const EngineString, PathSlot>, kLabelFile>>;
    // Point lookups go through a hash index over the table's own key texts (map nodes never move);
    // the ordered table serves the range scans of Enumerate.
    struct KeyViewHash
    {
        size_t operator()(std::string_view key) const;
    };
    struct KeyViewEqual
    {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using PathIndex = google::dense_hash_map<
        std::string_view, PathTable::iterator, KeyViewHash, KeyViewEqual,
        LabelledStlAllocator<std::pair<const std::string_view, PathTable::iterator>, kLabelFile>>;
    struct MemoryArchive
    {
        uint32_t number;
        ArchiveReader* reader;
    };
    using MemoryArchiveTable = std::map<const void*, MemoryArchive, std::less<const void*>,
                                        LabelledStlAllocator<std::pair<const void* const, MemoryArchive>, kLabelFile>>;

    static std::string_view View(const EngineString& text) { return std::string_view(text.c_str(), text.size()); }

    // With the mutex held.
    void AddArchiveNodes(ArchiveReader* reader);
    void RemoveArchiveNodes(ArchiveReader* reader);
    void ReassignKey(PathTable::iterator slot);
    void EraseKey(PathTable::iterator slot);
    PathTable::iterator FindKey(std::string_view key);
    // The key of the path, pointing into it; claimed tells whether the prefix or a folder matched.
    std::string_view StripMountPrefix(const char* path, bool* claimed) const;
    const PathSlot* FindNode(const char* path) const;
    bool IsRegistered(const ArchiveReader* reader) const;
    bool AppendRecord(dynamic_array<FileInfo>& list, const EngineString& key, const PathSlot& slot, bool absolute,
                      EnumerateFlags flags);

    EngineString m_Prefix;
    dynamic_array<ArchiveReader*> m_Archives;
    ArchivePathHashMap<ArchiveReader*> m_ArchivesByPath;
    MemoryArchiveTable m_MemoryArchives;
    mutable Mutex m_Mutex;
    PathTable m_PathTable;
    PathIndex m_PathIndex;
    MemoryBackend* m_MemoryBackend = nullptr;
    uint32_t m_MemoryArchiveCounter = 0;
};

// A node path that could name something outside its archive's folder: empty, starting with '/',
// holding a '\' or a ".." component. Such nodes are not published.
bool IsUnsafeArchiveNodePath(const char* path, uint32_t length);
