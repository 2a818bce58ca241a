#include "Runtime/Files/FileUtilities.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHandle.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace
{
constexpr int32_t kDirectoryMoveLine = 290;

EngineString Absolute(const EngineString& path)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    return fileSystem != nullptr ? fileSystem->MakeAbsolutePath(path.c_str()) : EngineString(kLabelString);
}

// An entry bound to the absolute form of the path; unbound (every query false) when the file system
// refuses the path.
struct AbsoluteEntry
{
    explicit AbsoluteEntry(const EngineString& path) : absolute(Absolute(path)), entry(absolute.c_str()) {}
    EngineString absolute;
    FileEntry entry;
};

bool Resize(EngineString& text, uint32_t size)
{
    return text.resize(size);
}
bool Resize(dynamic_array<uint8_t>& bytes, uint32_t size)
{
    return bytes.resize_uninitialized(size);
}
char* Data(EngineString& text)
{
    return text.MutableData();
}
uint8_t* Data(dynamic_array<uint8_t>& bytes)
{
    return bytes.data();
}
void Release(EngineString& text)
{
    text = EngineString(text.GetLabel());
}
void Release(dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
}

// One sizing and one read; false when the size does not fit what the storage can hold, leaving it
// untouched.
template <typename Storage>
bool ReadWhole(Storage& storage, const EngineString& path, uint64_t limit)
{
    AbsoluteEntry bound(path);
    uint64_t size = bound.entry.Size();
    if (size >= limit)
        return false;
    FileHandle handle;
    if (!handle.Open(bound.entry, kFileOpenRead))
        return false;
    if (!Resize(storage, uint32_t(size)))
        return false;
    uint64_t bytesRead = 0;
    bool read = size == 0 || handle.Read(size, Data(storage), &bytesRead);
    handle.Close();
    if (read && bytesRead == size)
        return true;
    Release(storage);
    return false;
}

void CollectRelativePaths(const char* base, const dynamic_array<FileInfo>& records, PathSet& output)
{
    uint32_t baseLength = uint32_t(std::strlen(base));
    for (const FileInfo& record : records)
    {
        const char* path = record.path;
        if (std::strncmp(path, base, baseLength) == 0)
            path = SkipPathPrefix(path, base, baseLength, true);
        output.insert(EngineString(path, uint32_t(std::strlen(path)), kLabelString));
    }
}

bool List(const EngineString& path, bool recursive, EnumerateFlags flags, PathSet& output, ListingKind kind,
          const EngineString& base)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
        return true;
    AbsoluteEntry bound(path);
    dynamic_array<FileInfo> records(kLabelDynamicArray);
    if (bound.entry.backend != nullptr)
        fileSystem->Enumerate(bound.entry.GetPath(), records, recursive, flags);
    if (kind == kListRelativeToCurrentDirectory)
        CollectRelativePaths(VirtualFileSystem::GetCurrentDirectory().c_str(), records, output);
    else if (kind == kListRelativeToBase)
        CollectRelativePaths(base.c_str(), records, output);
    else if (kind == kListFullPaths)
    {
        for (const FileInfo& record : records)
            output.insert(EngineString(record.path, uint32_t(std::strlen(record.path)), kLabelString));
    }
    return true;
}
} // namespace

bool FileExists(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.Exists() && !bound.entry.IsDirectory();
}

bool DirectoryExists(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.IsExistingDirectory();
}

bool PathExists(const EngineString& path)
{
    if (path.empty())
        return false;
    AbsoluteEntry bound(path);
    return bound.entry.Exists();
}

bool PathIsAbsolute(const EngineString& path)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolutePath(path.c_str());
}

EngineString GetAbsolutePath(const EngineString& path)
{
    return Absolute(path);
}

uint64_t GetFileSize(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.Size();
}

bool IsFileLocked(const EngineString& path)
{
    FileEntry entry(path.c_str());
    return entry.IsLocked();
}

bool IsSymbolicLink(const EngineString& path)
{
    FileEntry entry(path.c_str());
    return entry.IsSymLink();
}

EngineString ResolveRealPath(const EngineString& path)
{
    FileEntry entry(path.c_str());
    FileEntry real;
    if (entry.backend == nullptr || !entry.RealPath(real))
        return path;
    return EngineString(real.GetPath(), uint32_t(std::strlen(real.GetPath())), kLabelString);
}

DateTime GetFileModificationTime(const EngineString& path)
{
    FileEntry entry(path.c_str());
    return entry.ModificationTime();
}

bool TouchFile(const EngineString& path)
{
    FileEntry entry(path.c_str());
    return entry.Touch();
}

bool SetFileFlags(const EngineString& path, uint32_t mask, uint32_t value)
{
    AbsoluteEntry bound(path);
    return bound.entry.backend != nullptr && bound.entry.SetAttributes(mask, value);
}

bool GetFileFlag(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.HasAttribute4();
}

bool CreateDirectory(const EngineString& path)
{
    AbsoluteEntry bound(path);
    if (bound.entry.backend == nullptr)
        return false;
    if (bound.entry.Exists())
        return bound.entry.IsDirectory();
    errno = 0;
    if (bound.entry.CreateDirectory())
        return true;
    const int error = errno;
    // The local back end keeps no error text and an unset current directory means the process's own:
    // name the system's reason and the folder relative paths really resolve against.
    EngineString reason = GetVirtualFileSystem()->LastErrorText();
    if (reason.empty() && error != 0)
        reason = EngineString(std::strerror(error));
    EngineString currentDirectory = VirtualFileSystem::GetCurrentDirectory();
    char workingDirectory[4096];
    if (currentDirectory.empty() && getcwd(workingDirectory, sizeof workingDirectory) != nullptr)
        currentDirectory = EngineString(workingDirectory);
    PrintToConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", bound.absolute.c_str(), reason.c_str(),
                   currentDirectory.c_str());
    return false;
}

bool CreateDirectoryWithParents(const EngineString& path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (DirectoryExists(path))
        return true;
    EngineString parent = PathParent(path);
    if (DirectoryExists(parent))
        return !FileExists(path) && CreateDirectory(path);
    if (!parent.empty())
        return CreateDirectoryWithParents(parent) && CreateDirectoryWithParents(path);
    // Nothing left to create from: only an existing folder counts as success.
    return DirectoryExists(path);
}

bool CreateDirectoryIfMissing(const char* path, bool withParents)
{
    EngineString text(path);
    AbsoluteEntry bound(text);
    if (bound.entry.Exists())
        return bound.entry.IsDirectory();
    if (withParents)
        return CreateDirectoryWithParents(text);
    return bound.entry.CreateDirectory();
}

bool CreateFileIfMissing(const char* path)
{
    AbsoluteEntry bound{EngineString(path)};
    if (bound.entry.Exists())
        return !bound.entry.IsDirectory();
    return bound.entry.CreateFile();
}

bool CreateFileInExistingFolder(const EngineString& path)
{
    if (!DirectoryExists(PathParent(path)))
        return false;
    FileEntry entry(path.c_str());
    return entry.CreateFile();
}

bool RemovePath(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.backend != nullptr && bound.entry.Delete(true);
}

bool RemoveFileOrEmptyFolder(const EngineString& path)
{
    AbsoluteEntry bound(path);
    return bound.entry.backend != nullptr && bound.entry.Delete(false);
}

bool RemovePathIfExists(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.Exists() && entry.Delete(recursive);
}

bool MovePath(const EngineString& source, const EngineString& destination)
{
    AbsoluteEntry from(source);
    AbsoluteEntry to(destination);
    if (from.entry.backend == nullptr || to.entry.backend == nullptr)
        return false;
    return from.entry.MoveTo(to.entry, kMoveBackupDestination);
}

bool MoveFile(const EngineString& source, const EngineString& destination)
{
    if (DirectoryExists(source))
    {
        EngineString message = EngineString("Path ");
        message.append(source);
        message.append(" is a directory");
        LogMessage(message.c_str(), 0, "", kDirectoryMoveLine, kLogModeError);
        return false;
    }
    return MovePath(source, destination);
}

bool MoveReplacingFile(const EngineString& source, const EngineString& destination)
{
    EngineString parent = PathParent(destination);
    if (!parent.empty() && !DirectoryExists(parent))
        return false;
    if (DirectoryExists(destination) && !(destination == source))
        return false;
    return MovePath(source, destination);
}

bool ReadWholeFile(EngineString& text, const EngineString& path)
{
    // 0xFFFFFFFF stays out: it is the string's "no position" value.
    return ReadWhole(text, path, 0xFFFFFFFFull);
}

bool ReadWholeFileToArray(dynamic_array<uint8_t>& bytes, const EngineString& path)
{
    // Bit 31 of an array's capacity is its ownership mark.
    return ReadWhole(bytes, path, 0x80000000ull);
}

bool WriteBytesToFile(const void* source, uint32_t count, const EngineString& path)
{
    AbsoluteEntry bound(path);
    FileHandle handle;
    if (!handle.Open(bound.entry, kFileOpenWrite))
        return false;
    uint64_t written = 0;
    bool succeeded = handle.Write(count, source, &written);
    handle.Close();
    return succeeded;
}

bool ReadFileRange(const EngineString& path, void* destination, uint64_t offset, uint32_t count)
{
    FileEntry entry(path.c_str());
    FileHandle handle;
    if (!handle.Open(entry, kFileOpenRead))
        return false;
    uint64_t bytesRead = 0;
    bool succeeded = handle.ReadAt(offset, count, destination, &bytesRead);
    handle.Close();
    return succeeded;
}

bool ListDirectory(const EngineString& path, PathSet& output, ListingKind kind, const EngineString& base)
{
    return List(path, false, 0, output, kind, base);
}

bool ListDirectoryFiltered(const EngineString& path, EnumerateFlags flags, PathSet& output, ListingKind kind,
                           const EngineString& base)
{
    return List(path, false, flags, output, kind, base);
}

bool ListDirectoryRecursive(const EngineString& path, PathSet& output, ListingKind kind, const EngineString& base)
{
    return List(path, true, 0, output, kind, base);
}

bool IsDirectoryEmpty(const EngineString& path)
{
    VirtualFileSystem* fileSystem = GetVirtualFileSystem();
    if (fileSystem == nullptr)
        return true;
    AbsoluteEntry bound(path);
    dynamic_array<FileInfo> records(kLabelDynamicArray);
    if (bound.entry.backend != nullptr)
        fileSystem->Enumerate(bound.entry.GetPath(), records, false, 0);
    return records.size() == 0;
}
