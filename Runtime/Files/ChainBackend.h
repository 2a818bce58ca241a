#pragma once

// A backend that serves nothing itself: it answers each operation by asking its members, the member
// added last first. It is reached as the virtual file system's default backend, never registered; an
// entry bound to it is rebound by the member whose Open succeeds, so reads and writes never pass
// through the chain. Members are not owned.
//
// No lock: the member list must not change while other threads use the chain. The data-archive
// installation sets its members under the virtual file system's write lock, before the chain is
// published, and never changes them afterwards.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Files/FileSystemBackend.h"

class ChainBackend : public FileSystemBackend
{
public:
    ChainBackend();
    ~ChainBackend() override = default;
    ChainBackend(const ChainBackend&) = delete;
    ChainBackend& operator=(const ChainBackend&) = delete;

    void AddBackend(FileSystemBackend* backend);
    ChainBackend& Append(FileSystemBackend* backend);
    // The backend becomes the only member.
    ChainBackend& Assign(FileSystemBackend* backend);
    // Every occurrence goes; the others keep their order.
    void RemoveBackend(FileSystemBackend* backend);
    ChainBackend& Clear();
    const dynamic_array<FileSystemBackend*>& GetBackends() const { return m_Backends; }

    // The first member that opens the file binds the entry to itself.
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // An entry still bound to the chain holds nothing to close.
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Tell(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    // The first member's answer that differs from the path; else a copy of the path.
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry&) override {}
    const char* Name() override { return "Chain"; }
    bool GetParentPath(FileEntry& entry, EngineString& parent) override;
    const char* GetFileName(FileEntry& entry) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasAttribute4(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime ModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool QueryExtendedInfo(FileEntry& entry, FileExtendedInfo& info) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateFileExclusive(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteTree(FileEntry& entry) override { return Delete(entry, true); }
    bool RealPath(FileEntry& entry, FileEntry& result) override;
    bool Lock(FileEntry& entry, LockMode mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    FileExtendedInfo GetExtendedInfo(FileEntry& entry) override;
    bool ExistsUnlessFlagged(FileEntry& entry, bool flag) override;
    // Every member lists, also after one has succeeded: a file two members hold is listed twice.
    bool Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                   EnumerateFlags flags) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // The members from the last added to the first; true at the first that answers true.
    template <typename Ask>
    bool AnyMember(Ask ask);
    // The member, last added first, whose Exists holds for the entry; null when none.
    FileSystemBackend* Holder(FileEntry& entry);

    dynamic_array<FileSystemBackend*> m_Backends;
};
