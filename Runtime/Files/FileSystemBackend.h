#pragma once

// The interface of every place files can live. FileOperations are the operations on an open file;
// FileSystemBackend adds the path operations. Operations return a boolean (or a count) and leave the
// details in the entry's lastError.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Time/DateTime.h"

#include <cstdint>

struct FileEntry;

// A path holds at most this many characters and a terminator.
constexpr uint32_t kMaxFilePath = 1039;

enum FileError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};
static_assert(sizeof(FileError) == 4);

FileError FileErrorFromErrno(int errorNumber);

struct FileInfo
{
    char path[kMaxFilePath + 1];
    DateTime modificationTime;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

using EnumerateFlags = uint32_t;
constexpr EnumerateFlags kEnumerateSkipHiddenFiles = 2;
constexpr EnumerateFlags kEnumerateSkipHiddenDirectories = 4;
constexpr EnumerateFlags kEnumerateSkipFiles = 8;
constexpr EnumerateFlags kEnumerateSkipDirectories = 16;
constexpr EnumerateFlags kEnumerateSkipIgnoredNames = 32;
constexpr EnumerateFlags kEnumerateSkipTempFiles = 64;

// Just after the path's last '/'; with none, after its last '\\'; with neither, the whole path.
const char* FileNameAfterLastSeparator(const char* path);

// Whether the flags leave the record out; name is the record's last path component.
bool IsSkippedByEnumerateFlags(const FileInfo& info, const char* name, EnumerateFlags flags);

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,
    kFileOpenReadWrite = 2,
    kFileOpenAppend = 3,
};

enum SeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

enum LockMode : int32_t
{
    kLockShared = 1,
    kLockExclusive = 2,
    kLockUnlock = 8,
};

// Kept for the operations that carry it; no backend fills it.
struct FileExtendedInfo
{
    uint8_t bytes[16];
};
static_assert(sizeof(FileExtendedInfo) == 16);

class FileOperations
{
public:
    virtual ~FileOperations() = default;

    virtual bool Open(FileEntry& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) = 0;
    // Reads the whole range only when no wait for a device is needed (the bytes are in memory already):
    // true with every byte read; false when a plain ReadAt is needed, the buffer then undefined. Back
    // ends that cannot tell answer false.
    virtual bool ReadAtIfCached(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer);
    virtual bool WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Tell(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
    // Gives sharer a share of owner's open file (closing what sharer held): each then closes its own
    // share, in either order, and the file closes with the last. False where the backend cannot share.
    virtual bool ShareOpenFile(FileEntry& owner, FileEntry& sharer);
};

class FileSystemBackend : public FileOperations
{
public:
    virtual bool CanHandle(const char* path) = 0;
    virtual EngineString ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void Attach(FileEntry& entry) = 0;
    virtual void Detach(FileEntry& entry) = 0;
    virtual const char* Name() { return ""; }
    virtual bool GetParentPath(FileEntry& entry, EngineString& parent);
    virtual const char* GetFileName(FileEntry& entry);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool HasAttribute4(FileEntry& entry);
    virtual bool IsSymLink(FileEntry& entry);
    virtual DateTime ModificationTime(FileEntry& entry);
    virtual bool IsLocked(FileEntry& entry);
    virtual bool QueryExtendedInfo(FileEntry& entry, FileExtendedInfo& info);
    virtual bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateFile(FileEntry& entry);
    // Creates an empty file only where no file, folder or link of that name exists, and never through
    // a link: probes and fresh temporary files must not be redirected by a planted name.
    virtual bool CreateFileExclusive(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool DeleteTree(FileEntry& entry);
    virtual bool RealPath(FileEntry& entry, FileEntry& result);
    virtual bool Lock(FileEntry& entry, LockMode mode);
    virtual bool Copy(FileEntry& source, FileEntry& destination);
    virtual bool Move(FileEntry& source, FileEntry& destination);
    virtual FileExtendedInfo GetExtendedInfo(FileEntry& entry);
    virtual bool ExistsUnlessFlagged(FileEntry& entry, bool flag);
    virtual bool Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t* user,
                           EnumerateFlags flags) = 0;
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
    virtual bool Reserved(FileEntry& entry);
};
