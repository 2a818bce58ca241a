#include "Runtime/Files/FileEntry.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <cstring>

namespace
{
const char kCleanupFailed[] = "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
const char kRollbackFailed[] = "Error while rolling data back after failed file move operation from '%s' to "
                               "'%s'. Backup is located at '%s'";
const char kBackupDeleteFailed[] = "Unable to delete backup after file move operation from '%s' to '%s'.";
} // namespace

FileEntry::FileEntry()
{
    path[0] = '\0';
}

FileEntry::FileEntry(const char* source) : FileEntry()
{
    Assign(source);
}

FileEntry::FileEntry(const char* source, FileSystemBackend* owner) : FileEntry()
{
    if (StorePath(source) && owner != nullptr)
        owner->Attach(*this);
}

FileEntry::FileEntry(const FileEntry& source) : FileEntry()
{
    std::memcpy(path, source.path, std::strlen(source.path) + 1);
    backend = source.backend;
    operations = source.operations;
    if (backend != nullptr)
        backend->Attach(*this);
}

FileEntry& FileEntry::operator=(const FileEntry& source)
{
    if (this == &source)
        return *this;
    Unbind();
    std::memcpy(path, source.path, std::strlen(source.path) + 1);
    backend = source.backend;
    operations = source.operations;
    if (backend != nullptr)
        backend->Attach(*this);
    return *this;
}

FileEntry::~FileEntry()
{
    if (backend != nullptr)
        backend->Detach(*this);
}

void FileEntry::Unbind()
{
    if (backend != nullptr)
        backend->Detach(*this);
    path[0] = '\0';
    backend = nullptr;
    operations = nullptr;
    openFile = nullptr;
    lastError = kFileErrorNone;
}

bool FileEntry::StorePath(const char* source)
{
    size_t length = std::strlen(source);
    if (length > kMaxFilePath)
    {
        // Cutting the path would name another file: refuse it instead.
        CoreLogReportFormat(kLogModeError, "", 0, "Path is longer than %u characters (%u): %.200s...",
                            unsigned(kMaxFilePath), unsigned(length), source);
        path[0] = '\0';
        lastError = kFileErrorFailed;
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
        path[i] = source[i] == '\\' ? '/' : source[i];
    return true;
}

bool FileEntry::Assign(const char* source)
{
    Unbind();
    if (!StorePath(source))
        return false;
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
        return false;
    // Backends see the path as the caller wrote it, backslashes included.
    FileSystemBackend* resolved = fileSystem->FindBackend(source);
    resolved->Attach(*this);
    return true;
}

bool FileEntry::Exists()
{
    return backend != nullptr && backend->Exists(*this);
}
bool FileEntry::IsDirectory()
{
    return backend != nullptr && backend->IsDirectory(*this);
}
bool FileEntry::IsExistingDirectory()
{
    return IsDirectory() && Exists();
}
bool FileEntry::IsSymLink()
{
    return backend != nullptr && backend->IsSymLink(*this);
}
DateTime FileEntry::ModificationTime()
{
    return backend != nullptr ? backend->ModificationTime(*this) : DateTime();
}
bool FileEntry::Touch()
{
    return backend != nullptr && backend->Touch(*this);
}
uint64_t FileEntry::Size()
{
    return operations != nullptr ? operations->Size(*this) : 0;
}
bool FileEntry::CreateFile()
{
    return backend != nullptr && backend->CreateFile(*this);
}
bool FileEntry::CreateFileExclusive()
{
    return backend != nullptr && backend->CreateFileExclusive(*this);
}
bool FileEntry::CreateDirectory()
{
    return backend != nullptr && backend->CreateDirectory(*this);
}
bool FileEntry::Delete(bool recursive)
{
    return backend != nullptr && backend->Delete(*this, recursive);
}
bool FileEntry::DeleteTree()
{
    return backend != nullptr && backend->DeleteTree(*this);
}
bool FileEntry::IsLocked()
{
    return backend != nullptr && backend->IsLocked(*this);
}
bool FileEntry::HasAttribute4()
{
    return backend != nullptr && backend->HasAttribute4(*this);
}
bool FileEntry::SetAttributes(uint32_t mask, uint32_t value)
{
    return backend != nullptr && backend->SetAttributes(*this, mask, value);
}
FileExtendedInfo FileEntry::GetExtendedInfo()
{
    return backend != nullptr ? backend->GetExtendedInfo(*this) : FileExtendedInfo{};
}
bool FileEntry::ExistsUnlessFlagged(bool flag)
{
    return backend != nullptr && backend->ExistsUnlessFlagged(*this, flag);
}
bool FileEntry::RealPath(FileEntry& result)
{
    return backend != nullptr && backend->RealPath(*this, result);
}

bool FileEntry::QueryExtendedInfo(FileExtendedInfo& info)
{
    info = FileExtendedInfo{};
    if (backend == nullptr)
        return false;
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem != nullptr)
    {
        FileEntry local(path, fileSystem->GetLocalBackend());
        if (local.Exists())
            return false;
    }
    return backend->QueryExtendedInfo(*this, info);
}

bool FileEntry::GetParent(FileEntry& parent)
{
    EngineString text;
    if (backend == nullptr || !backend->GetParentPath(*this, text))
        return false;
    return parent.Assign(text.c_str());
}

bool FileEntry::Move(FileEntry& destination)
{
    if (backend == nullptr)
        return false;
    return MoveWithinBackend(destination);
}

bool FileEntry::MoveWithinBackend(FileEntry& destination)
{
    if (!SameServing(destination))
    {
        lastError = kFileErrorCrossDevice;
        return false;
    }
    return backend->Move(*this, destination);
}

bool FileEntry::Lock(LockMode mode, FileHandle* handle)
{
    if (backend == nullptr || !backend->Lock(*this, mode))
        return false;
    if (handle == nullptr || &handle->Entry() == this)
        return true;
    // The handle takes a share of the locked file rather than a copy of the pointer, so the entry and
    // the handle may close in either order.
    handle->Close();
    FileEntry& shared = handle->Entry();
    shared = *this;
    if (openFile == nullptr || operations == nullptr || operations->ShareOpenFile(*this, shared))
        return true;
    // A handle without the file would fail every read: give the lock back instead.
    backend->Lock(*this, kLockUnlock);
    lastError = shared.lastError;
    return false;
}

bool FileEntry::CopyTo(FileEntry& destination, uint32_t flags)
{
    if (backend == nullptr || destination.backend == nullptr)
        return false;
    if (flags & kCopyDeleteDestinationFirst)
        destination.backend->Delete(destination, true);
    if (IsDirectory())
    {
        dynamic_array<FileInfo> records(kLabelDynamicArray);
        backend->Enumerate(*this, records, false, nullptr, 0);
        destination.CreateDirectory();
        for (const FileInfo& record : records)
        {
            FileEntry child(record.path);
            EngineString target = PathJoin(destination.path, FileNameAfterLastSeparator(record.path));
            FileEntry childDestination(target.c_str());
            if (!child.CopyTo(childDestination, flags))
                return false;
        }
        return true;
    }
    if ((flags & kCopyKeepExistingFiles) && destination.Exists())
        return true;
    if (SameServing(destination))
        return backend->Copy(*this, destination);
    return CopyFileThroughHandles(*this, destination);
}

bool FileEntry::MoveTo(FileEntry& destination, uint32_t flags)
{
    if (backend == nullptr || destination.backend == nullptr)
        return false;
    if (SameServing(destination))
    {
        if (backend->Move(*this, destination))
            return true;
    }
    else
        lastError = kFileErrorCrossDevice;
    if (lastError != kFileErrorNotSupported && lastError != kFileErrorCrossDevice)
        return false;

    FileEntry backup;
    bool hasBackup = false;
    if ((flags & kMoveBackupDestination) && !(flags & kCopyDeleteDestinationFirst) && destination.Exists())
    {
        EngineString backupPath = PathWithExtension(EngineString(destination.path), "bak");
        if (!backup.Assign(backupPath.c_str()) || !destination.MoveWithinBackend(backup))
            return false;
        backup.SetAttributes(11, 3);
        hasBackup = true;
    }

    if (MoveByCopying(destination, flags))
    {
        if (hasBackup && !backup.Delete(true))
            CoreLogReportFormat(kLogModeError, "", 0, kBackupDeleteFailed, path, destination.path);
        return true;
    }
    if (hasBackup && !backup.MoveWithinBackend(destination))
        CoreLogReportFormat(kLogModeSevereError, "", 0, kRollbackFailed, path, destination.path, backup.path);
    return false;
}

bool FileEntry::MoveByCopying(FileEntry& destination, uint32_t flags)
{
    if (!CopyTo(destination, flags))
    {
        if (!destination.Delete(true))
            CoreLogReportFormat(kLogModeError, "", 0, kCleanupFailed, path, destination.path);
        return false;
    }
    if (IsDirectory())
    {
        EngineString temporaryPath = PathWithExtension(EngineString(path), "tmp");
        FileEntry temporary(temporaryPath.c_str());
        FileEntry* toDelete = &temporary;
        if (!MoveWithinBackend(temporary))
        {
            if (lastError != kFileErrorNotSupported && lastError != kFileErrorCrossDevice)
            {
                if (!destination.Delete(true))
                    CoreLogReportFormat(kLogModeError, "", 0, kCleanupFailed, path, destination.path);
                return false;
            }
            toDelete = this;
        }
        if (toDelete->Delete(true))
            return true;
        lastError = toDelete->lastError;
        if (!destination.CopyTo(*this, kCopyKeepExistingFiles))
            CoreLogReportFormat(kLogModeSevereError, "", 0, kRollbackFailed, path, destination.path, destination.path);
        return false;
    }
    if (Delete(false))
        return true;
    if (!destination.Delete(false))
        CoreLogReportFormat(kLogModeError, "", 0, kCleanupFailed, path, destination.path);
    return false;
}
