#include "Runtime/Files/FileSystemBackend.h"

#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileEntry.h"

#include <cstring>

FileError FileErrorFromErrno(int errorNumber)
{
    static const FileError kTable[19] = {
        kFileErrorNone,   kFileErrorAccessDenied, kFileErrorNotFound, kFileErrorFailed,       kFileErrorFailed,
        kFileErrorFailed, kFileErrorFailed,       kFileErrorFailed,   kFileErrorFailed,       kFileErrorFailed,
        kFileErrorFailed, kFileErrorFailed,       kFileErrorFailed,   kFileErrorAccessDenied, kFileErrorFailed,
        kFileErrorFailed, kFileErrorFailed,       kFileErrorFailed,   kFileErrorCrossDevice,
    };
    if (errorNumber < 0 || errorNumber > 18)
        return kFileErrorFailed;
    return kTable[errorNumber];
}

const char* FileNameAfterLastSeparator(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

bool IsSkippedByEnumerateFlags(const FileInfo& info, const char* name, EnumerateFlags flags)
{
    if (info.isDirectory)
    {
        if (flags & (info.isHidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipDirectories))
            return true;
    }
    else if (flags & (info.isHidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipFiles))
        return true;
    uint32_t length = uint32_t(std::strlen(name));
    if ((flags & kEnumerateSkipIgnoredNames) &&
        (name[0] == '.' || CompareCaseInsensitive(name, "cvs") == 0 || EndsWith(name, length, "~", 1)))
        return true;
    if ((flags & kEnumerateSkipTempFiles) && !info.isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}

namespace
{
bool NotSupported(FileEntry& entry)
{
    entry.lastError = kFileErrorNotSupported;
    return false;
}
} // namespace

bool FileOperations::ReadAtIfCached(FileEntry&, uint64_t, uint64_t, void*)
{
    return false;
}

bool FileOperations::ShareOpenFile(FileEntry&, FileEntry& sharer)
{
    return NotSupported(sharer);
}

bool FileSystemBackend::GetParentPath(FileEntry&, EngineString&)
{
    return false;
}
const char* FileSystemBackend::GetFileName(FileEntry&)
{
    return nullptr;
}
bool FileSystemBackend::HasAttribute4(FileEntry& entry)
{
    return NotSupported(entry);
}
bool FileSystemBackend::IsSymLink(FileEntry& entry)
{
    return NotSupported(entry);
}
DateTime FileSystemBackend::ModificationTime(FileEntry& entry)
{
    NotSupported(entry);
    return DateTime();
}
bool FileSystemBackend::IsLocked(FileEntry& entry)
{
    return NotSupported(entry);
}
bool FileSystemBackend::QueryExtendedInfo(FileEntry&, FileExtendedInfo&)
{
    return false;
}
bool FileSystemBackend::SetAttributes(FileEntry&, uint32_t, uint32_t)
{
    return false;
}
bool FileSystemBackend::CreateFile(FileEntry&)
{
    return false;
}
bool FileSystemBackend::CreateFileExclusive(FileEntry&)
{
    return false;
}
bool FileSystemBackend::DeleteTree(FileEntry& entry)
{
    return Delete(entry, true);
}
bool FileSystemBackend::RealPath(FileEntry& entry, FileEntry&)
{
    return NotSupported(entry);
}
bool FileSystemBackend::Lock(FileEntry& entry, LockMode)
{
    return NotSupported(entry);
}
bool FileSystemBackend::Copy(FileEntry& source, FileEntry&)
{
    return NotSupported(source);
}
bool FileSystemBackend::Move(FileEntry& source, FileEntry&)
{
    return NotSupported(source);
}
FileExtendedInfo FileSystemBackend::GetExtendedInfo(FileEntry&)
{
    return FileExtendedInfo{};
}
bool FileSystemBackend::ExistsUnlessFlagged(FileEntry& entry, bool)
{
    return NotSupported(entry);
}
bool FileSystemBackend::Touch(FileEntry& entry)
{
    return NotSupported(entry);
}
bool FileSystemBackend::Reserved(FileEntry& entry)
{
    return NotSupported(entry);
}
