#include "Runtime/Files/LocalBackend.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/ProcessPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// What the local calls need of a file's status. statx gives 64-bit sizes and times even where time_t is
// 32 bits wide.
struct LocalStatus
{
    uint32_t mode = 0;
    uint64_t size = 0;
    int64_t modificationSeconds = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

bool ReadStatus(int directory, const char* path, bool followLinks, LocalStatus& status)
{
    struct statx result;
    int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(directory, path, flags, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, &result) != 0)
        return false;
    status.mode = result.stx_mode;
    status.size = result.stx_size;
    status.modificationSeconds = result.stx_mtime.tv_sec;
    status.device = (uint64_t(result.stx_dev_major) << 32) | result.stx_dev_minor;
    status.inode = result.stx_ino;
    return true;
}

bool ReadStatus(const char* path, bool followLinks, LocalStatus& status)
{
    return ReadStatus(AT_FDCWD, path, followLinks, status);
}

// An entry's open file: the stream and the number of entries sharing it. A locked entry shares its
// stream with the handle it hands the file to, and the stream closes with the last of them.
//
// A stream opened only for reading serves reads at an offset straight from its descriptor, one pread
// instead of a seek and the reads around stdio's buffer. Such a read leaves the stream where it was and
// owes it the position the read ended at; the stream is moved there before it is next used.
struct LocalOpenFile
{
    FILE* stream;
    uint32_t shares;
    bool readOnly = false;
    bool positionOwed = false;
    uint64_t owedPosition = 0;
    // Its file system turned down reads that must not wait: the file is not asked again.
    bool cachedReadsRefused = false;
};

FILE* StreamOf(const FileEntry& entry)
{
    const LocalOpenFile* open = static_cast<const LocalOpenFile*>(entry.openFile);
    return open != nullptr ? open->stream : nullptr;
}

// The stream, at the position the entry's last read or write left it.
FILE* PositionedStreamOf(const FileEntry& entry)
{
    LocalOpenFile* open = static_cast<LocalOpenFile*>(entry.openFile);
    if (open == nullptr)
        return nullptr;
    if (open->positionOwed)
    {
        open->positionOwed = false;
        fseeko(open->stream, off_t(open->owedPosition), SEEK_SET);
    }
    return open->stream;
}

// One directory on the way down from where a recursive walk started; a link back to any of them would
// make the walk endless.
struct DescentLink
{
    uint64_t device;
    uint64_t inode;
    const DescentLink* parent;
};

bool IsOnDescentPath(const DescentLink* chain, const LocalStatus& status)
{
    for (; chain != nullptr; chain = chain->parent)
    {
        if (chain->device == status.device && chain->inode == status.inode)
            return true;
    }
    return false;
}

bool FitsSignedOffset(uint64_t offset)
{
    return offset <= uint64_t(INT64_MAX);
}
bool FitsTransferSize(uint64_t size)
{
    return size <= uint64_t(SIZE_MAX);
}

bool RefuseRange(FileEntry& entry, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    entry.lastError = kFileErrorFailed;
    return false;
}

// Positions the stream for a transfer at offset; offsets beyond what off_t holds are refused.
bool SeekForTransfer(FileEntry& entry, FILE* stream, uint64_t offset, uint64_t* count)
{
    if (!FitsSignedOffset(offset))
        return RefuseRange(entry, count);
    if (fseeko(stream, off_t(offset), SEEK_SET) == 0)
        return true;
    entry.lastError = FileErrorFromErrno(errno);
    if (count != nullptr)
        *count = 0;
    return false;
}

// lastError 9 on a stream error; true when there was none, also for 0 bytes.
bool ReadFromStream(FileEntry& entry, FILE* stream, uint64_t size, void* buffer, uint64_t* count)
{
    if (!FitsTransferSize(size))
        return RefuseRange(entry, count);
    size_t got = fread_unlocked(buffer, 1, size_t(size), stream);
    if (count != nullptr)
        *count = got;
    entry.lastError = ferror_unlocked(stream) ? kFileErrorAccessDenied : kFileErrorNone;
    return entry.lastError == kFileErrorNone;
}

// The directory walk behind Enumerate. path is the text the records are named after, systemPath the
// one the system calls take.
bool EnumerateDirectory(const char* path, const char* systemPath, dynamic_array<FileInfo>& list, bool recursive,
                        EnumerateFlags flags, const DescentLink* chain)
{
    DIR* directory = opendir(systemPath);
    if (directory == nullptr)
        return false;
    LocalStatus own;
    DescentLink self = {0, 0, chain};
    if (ReadStatus(dirfd(directory), ".", true, own))
    {
        self.device = own.device;
        self.inode = own.inode;
    }
    size_t pathLength = std::strlen(path);
    bool addSlash = pathLength != 0 && path[pathLength - 1] != '/';
    size_t prefixLength = pathLength + (addSlash ? 1 : 0);
    size_t systemLength = std::strlen(systemPath);
    bool systemSlash = systemLength != 0 && systemPath[systemLength - 1] != '/';
    bool result = true;
    while (dirent* record = readdir(directory))
    {
        const char* name = record->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        size_t nameLength = std::strlen(name);
        if (prefixLength + nameLength > kMaxFilePath || systemLength + 1 + nameLength > kMaxFilePath)
        {
            CoreLogReportFormat(kLogModeWarning, "", 0,
                                "Skipped a directory entry whose path is longer than %u characters: %.200s/%s",
                                unsigned(kMaxFilePath), path, name);
            result = false;
            continue;
        }
        FileInfo info{};
        std::memcpy(info.path, path, pathLength);
        if (addSlash)
            info.path[pathLength] = '/';
        std::memcpy(info.path + prefixLength, name, nameLength + 1);
        LocalStatus status;
        bool haveStatus = ReadStatus(dirfd(directory), name, true, status);
        if (haveStatus)
        {
            info.isDirectory = S_ISDIR(status.mode);
            info.modificationTime = DateTime::FromUnixSeconds(status.modificationSeconds);
        }
        LocalStatus linkStatus;
        info.isSymLink = ReadStatus(dirfd(directory), name, false, linkStatus) && S_ISLNK(linkStatus.mode);
        info.isHidden = name[0] == '.';
        if (flags != 0 && IsSkippedByEnumerateFlags(info, name, flags))
            continue;
        if (!list.push_back(info))
        {
            result = false;
            break;
        }
        if (recursive && info.isDirectory && !IsOnDescentPath(&self, status))
        {
            char childSystemPath[kMaxFilePath + 1];
            std::snprintf(childSystemPath, sizeof(childSystemPath), "%s%s%s", systemPath, systemSlash ? "/" : "", name);
            char childPath[kMaxFilePath + 1];
            std::memcpy(childPath, info.path, prefixLength + nameLength + 1);
            if (!EnumerateDirectory(childPath, childSystemPath, list, recursive, flags, &self))
            {
                result = false;
                break;
            }
        }
    }
    closedir(directory);
    return result;
}

bool IsFileHeldElsewhere(const char* systemPath)
{
    FILE* stream = std::fopen(systemPath, "rb");
    if (stream == nullptr)
        return true;
    bool locked = flock(fileno(stream), LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(fileno(stream), LOCK_UN);
    std::fclose(stream);
    return locked;
}

bool IsLockedBelow(const char* systemPath, const DescentLink* chain)
{
    LocalStatus status;
    if (!ReadStatus(systemPath, true, status))
        return false;
    if (!S_ISDIR(status.mode))
        return IsFileHeldElsewhere(systemPath);
    if (IsOnDescentPath(chain, status))
        return false;
    DescentLink self = {status.device, status.inode, chain};
    DIR* directory = opendir(systemPath);
    if (directory == nullptr)
        return false;
    bool locked = false;
    while (dirent* record = readdir(directory))
    {
        if (std::strcmp(record->d_name, ".") == 0 || std::strcmp(record->d_name, "..") == 0)
            continue;
        EngineString child = PathJoin(systemPath, record->d_name);
        if (IsLockedBelow(child.c_str(), &self))
        {
            locked = true;
            break;
        }
    }
    closedir(directory);
    return locked;
}

// Both streams were opened for the copy alone and hold nothing buffered, so their descriptors can carry
// the bytes: stdio would split every write after the first into a buffer's worth and the rest.
uint64_t CopyChunkByDescriptors(FileHandle& input, FileHandle& output, void* buffer, uint64_t wanted, bool& writeFailed)
{
    int from = fileno(PositionedStreamOf(input.Entry()));
    int to = fileno(PositionedStreamOf(output.Entry()));
    ssize_t got;
    do
        got = read(from, buffer, size_t(wanted));
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0;
    for (ssize_t done = 0; done < got;)
    {
        ssize_t written = write(to, static_cast<char*>(buffer) + done, size_t(got - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            writeFailed = true;
            return 0;
        }
        done += written;
    }
    return uint64_t(got);
}
} // namespace

EngineString LocalBackendBase::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return EngineString(path, uint32_t(std::strlen(path)), kLabelString);
    return PathJoin(GetProcessCurrentDirectory().c_str(), path);
}

void LocalBackendBase::Attach(FileEntry& entry)
{
    entry.backend = this;
    entry.operations = this;
}

bool LocalBackendBase::ExistsUnlessFlagged(FileEntry& entry, bool flag)
{
    return !flag && Exists(entry);
}

const char* LocalBackend::SystemPath(const char* path, EngineString& storage)
{
    if (path[0] == '/')
        return path;
    storage = ToAbsolutePath(path);
    return storage.c_str();
}

bool LocalBackend::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileOpenRead || mode > kFileOpenAppend)
    {
        entry.lastError = kFileErrorFailed;
        return false;
    }
    EngineString storage;
    const char* path = SystemPath(entry.path, storage);
    FILE* stream = std::fopen(path, kModes[mode]);
    // Only a missing file may be created here: "w+b" would truncate a file that is merely not readable.
    if (stream == nullptr && mode == kFileOpenReadWrite && errno == ENOENT)
        stream = std::fopen(path, "w+b");
    if (stream == nullptr)
    {
        entry.lastError = FileErrorFromErrno(errno);
        return false;
    }
    LocalOpenFile* open = VELTO_NEW(LocalOpenFile, kLabelFile){stream, 1, mode == kFileOpenRead};
    if (open == nullptr)
    {
        std::fclose(stream);
        entry.lastError = kFileErrorFailed;
        return false;
    }
    if (mode == kFileOpenAppend)
        fseeko(stream, 0, SEEK_END);
    entry.openFile = open;
    entry.backend = this;
    entry.operations = this;
    entry.lastError = kFileErrorNone;
    return true;
}

bool LocalBackend::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    LocalOpenFile* open = static_cast<LocalOpenFile*>(entry.openFile);
    if (open == nullptr)
        return false;
    if (!open->readOnly)
    {
        FILE* stream = PositionedStreamOf(entry);
        return SeekForTransfer(entry, stream, offset, count) && ReadFromStream(entry, stream, size, buffer, count);
    }
    if (!FitsSignedOffset(offset) || !FitsTransferSize(size))
        return RefuseRange(entry, count);
    int descriptor = fileno(open->stream);
    uint64_t got = 0;
    bool failed = false;
    // Short only at the end of the file, as fread is.
    while (got < size)
    {
        ssize_t n = pread(descriptor, static_cast<uint8_t*>(buffer) + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            failed = n < 0;
            break;
        }
        got += uint64_t(n);
    }
    if (count != nullptr)
        *count = got;
    open->positionOwed = true;
    open->owedPosition = offset + got;
    entry.lastError = failed ? kFileErrorAccessDenied : kFileErrorNone;
    return !failed;
}

bool LocalBackend::ReadAtIfCached(FileEntry& entry, uint64_t offset, uint64_t size, void* buffer)
{
    // Set once the kernel (or an emulator in front of it) lacks the call: later reads do not ask.
    static std::atomic<bool> unsupported{false};
    LocalOpenFile* open = static_cast<LocalOpenFile*>(entry.openFile);
    if (open == nullptr || !open->readOnly || open->cachedReadsRefused || !FitsSignedOffset(offset) ||
        !FitsTransferSize(size) || unsupported.load(std::memory_order_relaxed))
        return false;
    iovec range{buffer, size_t(size)};
    ssize_t n = 0;
    do
        n = preadv2(fileno(open->stream), &range, 1, off_t(offset), RWF_NOWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == ENOSYS)
        unsupported.store(true, std::memory_order_relaxed);
    if (n < 0 && errno == EOPNOTSUPP)
        open->cachedReadsRefused = true;
    // Short when only part of the range is cached (or the file ends early): the caller reads it plainly.
    if (n < 0 || uint64_t(n) != size)
        return false;
    open->positionOwed = true;
    open->owedPosition = offset + size;
    entry.lastError = kFileErrorNone;
    return true;
}

bool LocalBackend::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = PositionedStreamOf(entry);
    if (stream == nullptr)
        return false;
    uint64_t got = 0;
    bool read = ReadFromStream(entry, stream, size, buffer, &got);
    if (count != nullptr)
        *count = got;
    return read && got > 0;
}

bool LocalBackend::WriteAt(FileEntry& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* count)
{
    FILE* stream = PositionedStreamOf(entry);
    return stream != nullptr && SeekForTransfer(entry, stream, offset, count) && Write(entry, size, data, count);
}

bool LocalBackend::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    FILE* stream = PositionedStreamOf(entry);
    if (stream == nullptr)
        return false;
    if (!FitsTransferSize(size))
        return RefuseRange(entry, count);
    size_t written = fwrite_unlocked(data, 1, size_t(size), stream);
    if (count != nullptr)
        *count = written;
    entry.lastError = ferror_unlocked(stream) ? kFileErrorAccessDenied : kFileErrorNone;
    return entry.lastError == kFileErrorNone;
}

bool LocalBackend::Close(FileEntry& entry)
{
    LocalOpenFile* open = static_cast<LocalOpenFile*>(entry.openFile);
    if (open == nullptr)
        return true;
    entry.lastError = kFileErrorNone;
    entry.openFile = nullptr;
    if (--open->shares > 0)
        return true;
    if (std::fclose(open->stream) != 0)
        entry.lastError = FileErrorFromErrno(errno);
    VELTO_DELETE(open, kLabelFile);
    return entry.lastError == kFileErrorNone;
}

bool LocalBackend::ShareOpenFile(FileEntry& owner, FileEntry& sharer)
{
    LocalOpenFile* open = static_cast<LocalOpenFile*>(owner.openFile);
    if (open == nullptr || &owner == &sharer)
        return false;
    if (sharer.openFile != nullptr)
        Close(sharer);
    ++open->shares;
    sharer.openFile = open;
    return true;
}

bool LocalBackend::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    FILE* stream = PositionedStreamOf(entry);
    if (stream == nullptr)
        return false;
    int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    return fseeko(stream, off_t(offset), whence) == 0;
}

uint64_t LocalBackend::Tell(FileEntry& entry)
{
    FILE* stream = PositionedStreamOf(entry);
    if (stream == nullptr)
        return 0;
    off_t position = ftello(stream);
    return position < 0 ? UINT64_MAX : uint64_t(position);
}

bool LocalBackend::SetLength(FileEntry& entry, uint64_t length)
{
    if (!FitsSignedOffset(length))
    {
        entry.lastError = kFileErrorFailed;
        return false;
    }
    // Buffered writes reaching the file after the truncation would undo it.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    EngineString storage;
    return truncate(SystemPath(entry.path, storage), off_t(length)) == 0;
}

uint64_t LocalBackend::Size(FileEntry& entry)
{
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    EngineString storage;
    LocalStatus status;
    return ReadStatus(SystemPath(entry.path, storage), true, status) ? status.size : 0;
}

EngineString LocalBackend::HomeFolder()
{
    if (!m_HomeFolder.empty())
        return m_HomeFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        m_HomeFolder = home;
    else
    {
        passwd record;
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &record, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            m_HomeFolder = found->pw_dir;
    }
    return m_HomeFolder;
}

EngineString LocalBackend::ToAbsolutePath(const char* path)
{
    if (path[0] == '~')
    {
        EngineString result = HomeFolder();
        result.append(path + 1);
        return result;
    }
    return LocalBackendBase::ToAbsolutePath(path);
}

bool LocalBackend::GetParentPath(FileEntry& entry, EngineString& parent)
{
    char copy[kMaxFilePath + 1];
    size_t length = std::strlen(entry.path);
    for (size_t i = 0; i <= length; ++i)
        copy[i] = entry.path[i] == '\\' ? '/' : entry.path[i];
    while (length > 0 && copy[length - 1] == '/')
        --length;
    if (length == 0)
        return false;
    size_t slash = length;
    while (slash > 0 && copy[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    parent.Assign(copy, uint32_t(slash - 1));
    return true;
}

const char* LocalBackend::GetFileName(FileEntry& entry)
{
    return FileNameAfterLastSeparator(entry.path);
}

bool LocalBackend::IsDirectory(FileEntry& entry)
{
    EngineString storage;
    LocalStatus status;
    return ReadStatus(SystemPath(entry.path, storage), true, status) && S_ISDIR(status.mode);
}

bool LocalBackend::IsSymLink(FileEntry& entry)
{
    EngineString storage;
    LocalStatus status;
    return ReadStatus(SystemPath(entry.path, storage), false, status) && S_ISLNK(status.mode);
}

DateTime LocalBackend::ModificationTime(FileEntry& entry)
{
    EngineString storage;
    LocalStatus status;
    if (!ReadStatus(SystemPath(entry.path, storage), true, status))
        return DateTime();
    return DateTime::FromUnixSeconds(status.modificationSeconds);
}

bool LocalBackend::IsLocked(FileEntry& entry)
{
    EngineString storage;
    return IsLockedBelow(SystemPath(entry.path, storage), nullptr);
}

bool LocalBackend::CreateFile(FileEntry& entry)
{
    EngineString storage;
    FILE* stream = std::fopen(SystemPath(entry.path, storage), "w");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

bool LocalBackend::CreateFileExclusive(FileEntry& entry)
{
    EngineString storage;
    // O_EXCL fails on any existing name, a dangling link included; O_NOFOLLOW keeps that true for the
    // last component on every kernel.
    int fd = open(SystemPath(entry.path, storage), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool LocalBackend::CreateDirectory(FileEntry& entry)
{
    EngineString storage;
    return mkdir(SystemPath(entry.path, storage), 0755) == 0;
}

bool LocalBackend::Delete(FileEntry& entry, bool recursive)
{
    EngineString storage;
    const char* path = SystemPath(entry.path, storage);
    LocalStatus status;
    if (!ReadStatus(path, true, status) || !S_ISDIR(status.mode))
        return unlink(path) == 0;
    LocalStatus linkStatus;
    bool isLink = ReadStatus(path, false, linkStatus) && S_ISLNK(linkStatus.mode);
    // A link to a directory goes without what the linked directory holds.
    if (recursive && !isLink)
    {
        dynamic_array<FileInfo> records(kLabelDynamicArray);
        EnumerateDirectory(entry.path, path, records, false, 0, nullptr);
        for (const FileInfo& record : records)
        {
            FileEntry child(record.path);
            child.Delete(true);
        }
    }
    return isLink ? unlink(path) == 0 : rmdir(path) == 0;
}

bool LocalBackend::RealPath(FileEntry& entry, FileEntry& result)
{
    EngineString storage;
    char canonical[4096];
    if (realpath(SystemPath(entry.path, storage), canonical) == nullptr)
        return false;
    return result.Assign(canonical);
}

bool LocalBackend::Lock(FileEntry& entry, LockMode mode)
{
    if (mode == kLockUnlock)
    {
        FILE* stream = StreamOf(entry);
        if (stream != nullptr && flock(fileno(stream), LOCK_UN) == 0)
            return Close(entry);
        return false;
    }
    if (StreamOf(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 0))
        return false;
    // The lock modes are flock's own values.
    static_assert(kLockShared == LOCK_SH && kLockExclusive == LOCK_EX && kLockUnlock == LOCK_UN);
    if (flock(fileno(StreamOf(entry)), int(mode) | LOCK_NB) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalBackend::Copy(FileEntry& source, FileEntry& destination)
{
    return CopyFileThroughHandles(source, destination, &CopyChunkByDescriptors);
}

bool LocalBackend::Move(FileEntry& source, FileEntry& destination)
{
    EngineString from = ToAbsolutePath(source.path);
    EngineString to = ToAbsolutePath(destination.path);
    bool moved = std::rename(from.c_str(), to.c_str()) == 0;
    source.lastError = moved ? kFileErrorNone : FileErrorFromErrno(errno);
    return moved;
}

bool LocalBackend::Enumerate(FileEntry& entry, dynamic_array<FileInfo>& list, bool recursive, uint32_t*,
                             EnumerateFlags flags)
{
    EngineString storage;
    return EnumerateDirectory(entry.path, SystemPath(entry.path, storage), list, recursive, flags, nullptr);
}

bool LocalBackend::Touch(FileEntry& entry)
{
    EngineString storage;
    return utimes(SystemPath(entry.path, storage), nullptr) == 0;
}

bool LocalBackend::Exists(FileEntry& entry)
{
    EngineString storage;
    return access(SystemPath(entry.path, storage), F_OK) == 0;
}

EngineString LocalBackend::ApplicationPath()
{
    return GetProcessApplicationPath();
}
EngineString LocalBackend::ApplicationFolder()
{
    return PathParent(ApplicationPath());
}
EngineString LocalBackend::ManagedFolder()
{
    return PathJoin(DataFolder().c_str(), "Managed");
}
EngineString LocalBackend::DataFolder()
{
    return PathJoin(ApplicationFolder().c_str(), "Data");
}
EngineString LocalBackend::PersistentDataFolder()
{
    return UserConfigFolder();
}

EngineString LocalBackend::CacheFolder()
{
    EngineString persistent = PersistentDataFolder();
    if (persistent.empty())
        return persistent;
    EngineString folder = PathJoin(persistent.c_str(), "Caches");
    FileEntry entry(folder.c_str());
    if (!entry.IsExistingDirectory())
        entry.CreateDirectory();
    return folder;
}

EngineString LocalBackend::UserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return EngineString();
    EngineString folder = PathJoin(home, ".config/velto3d");
    LocalStatus status;
    if (!ReadStatus(folder.c_str(), true, status) || !S_ISDIR(status.mode))
    {
        CoreLogConsoleFormat("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalBackend::FreeSpace(const char* path, uint64_t* bytes)
{
    struct statvfs statistics;
    if (statvfs(path, &statistics) != 0)
    {
        CoreLogConsoleFormat("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    *bytes = uint64_t(statistics.f_bavail) * uint64_t(statistics.f_frsize);
    return true;
}
