#pragma once

// A path bound to the backend that resolved it. Every path operation of the player goes through an
// entry to its backend; the open file itself lives in a FileHandle.

#include "Runtime/Files/FileSystemBackend.h"

class FileHandle;

// CopyTo flags (MoveTo passes them on).
constexpr uint32_t kCopyDeleteDestinationFirst = 1;
constexpr uint32_t kCopyKeepExistingFiles = 4;
// MoveTo: keep the old destination in "<destination>.bak" until the move has succeeded.
constexpr uint32_t kMoveBackupDestination = 2;

struct FileEntry
{
    char path[kMaxFilePath + 1];
    // Resolving backend; null for an empty (unbound) entry.
    FileSystemBackend* backend = nullptr;
    // Serving object of the file operations.
    FileOperations* operations = nullptr;
    // The backend's open file while the file is open.
    void* openFile = nullptr;
    FileError lastError = kFileErrorNone;

    FileEntry();
    explicit FileEntry(const char* path);
    // Binds to the given backend without asking the virtual file system.
    FileEntry(const char* path, FileSystemBackend* backend);
    FileEntry(const FileEntry& source);
    FileEntry& operator=(const FileEntry& source);
    ~FileEntry();

    // Resolves the path through the virtual file system and attaches it. A path longer than
    // kMaxFilePath leaves the entry unbound with lastError kFileErrorFailed; the result says which.
    bool Assign(const char* path);
    const char* GetPath() const { return path; }

    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool IsSymLink();
    DateTime ModificationTime();
    bool Touch();
    uint64_t Size();
    bool CreateFile();
    bool CreateFileExclusive();
    bool CreateDirectory();
    bool Delete(bool recursive);
    bool DeleteTree();
    bool IsLocked();
    bool HasAttribute4();
    bool SetAttributes(uint32_t mask, uint32_t value);
    FileExtendedInfo GetExtendedInfo();
    bool ExistsUnlessFlagged(bool flag);
    bool QueryExtendedInfo(FileExtendedInfo& info);
    bool RealPath(FileEntry& result);
    bool GetParent(FileEntry& parent);
    // A rename within one backend; between backends lastError becomes kFileErrorCrossDevice.
    bool Move(FileEntry& destination);
    // On success with a handle, the handle's entry takes this entry and a share of its open file (what
    // the handle held before is closed); the entry and the handle then close in either order.
    bool Lock(LockMode mode, FileHandle* handle);
    bool CopyTo(FileEntry& destination, uint32_t flags);
    bool MoveTo(FileEntry& destination, uint32_t flags);

private:
    void Unbind();
    bool StorePath(const char* source);
    bool SameServing(const FileEntry& other) const
    {
        return backend == other.backend && operations == other.operations;
    }
    bool MoveWithinBackend(FileEntry& destination);
    bool MoveByCopying(FileEntry& destination, uint32_t flags);
};
