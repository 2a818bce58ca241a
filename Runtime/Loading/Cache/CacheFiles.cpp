#include "Runtime/Loading/Cache/CacheFiles.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/NumberConversion.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

const char* const kCacheInfoFileName = "__info";
const char* const kCacheLockFileName = "__lock";
const char* const kCacheWorkFolderName = "Temp";

namespace
{
void LogCacheError(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

// The non-empty lines of a text file; false when it cannot be read.
bool ReadInfoLines(const EngineString& path, std::vector<std::string>& lines)
{
    // Info files are small and on the local disk: read with one open and a few reads.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(got));
    ::close(fd);
    if (got < 0)
        return false;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '\n')
        {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        }
        else
            line.push_back(c);
    }
    if (!line.empty())
        lines.push_back(line);
    return true;
}

bool WriteText(const EngineString& path, const EngineString& text)
{
    if (!WriteBytesToFile(text.c_str(), text.size(), path))
        return false;
    // The local file system ignores these flags; other backends mark the file as not to be backed up.
    SetFileFlags(path, 10, 10);
    return true;
}

Mutex& FolderCreationMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

int64_t GetCacheTimestamp()
{
    return int64_t(std::time(nullptr));
}

bool ReadCacheInfoFile(const EngineString& folder, int64_t* lastUsed, CacheFileList* files)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(AppendPathName(folder, kCacheInfoFileName), lines) || lines.size() < 3)
        return false;
    // The count is outside input: a negative one makes the file malformed, and the list is sized from the
    // names present, never from the count.
    const int64_t count = ParseInt64(lines[2].c_str());
    if (ParseInt64(lines[0].c_str()) >= 0 || count < 0)
        return false;
    if (lastUsed != nullptr)
        *lastUsed = ParseInt64(lines[1].c_str());
    if (files == nullptr)
        return true;
    files->clear();
    if (lines.size() < 4)
        return false;
    if (count == 0)
        return true;
    if (int64_t(lines.size() - 3) < count)
        return false;
    for (int64_t i = 0; i < count; ++i)
        files->push_back(EngineString(lines[size_t(3 + i)].c_str()));
    return true;
}

uint32_t WriteCacheInfoFile(const EngineString& folder, const CacheFileList& files, int64_t lastUsed)
{
    EngineString text = FormatString("-1\n%lli\n%i\n", (long long)lastUsed, int(files.size()));
    for (const EngineString& name : files)
    {
        text.append(name);
        text.append("\n");
    }
    return WriteText(AppendPathName(folder, kCacheInfoFileName), text) ? text.size() : 0;
}

bool ReadCacheFolderInfo(const EngineString& folder, int64_t& expirationTime)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(AppendPathName(folder, kCacheInfoFileName), lines) || lines.empty())
        return false;
    expirationTime = ParseInt64(lines[0].c_str());
    return true;
}

bool WriteCacheFolderInfo(const EngineString& folder, int64_t expirationTime, int64_t oldestUse)
{
    EngineString text =
        FormatString("%llu\n%d\n%llu\n", (unsigned long long)expirationTime, 1, (unsigned long long)oldestUse);
    return WriteText(AppendPathName(folder, kCacheInfoFileName), text);
}

EngineString EnsureFolderExists(const EngineString& path)
{
    if (path.empty())
        return EngineString();
    if (DirectoryExists(path))
        return path;
    MutexLock hold(FolderCreationMutex());
    if (DirectoryExists(path) || CreateDirectoryWithParents(path))
        return path;
    return EngineString();
}

bool IsPathStrictlyInside(const EngineString& path, const EngineString& root)
{
    if (path.empty() || root.empty())
        return false;
    std::error_code error;
    // Eviction asks for many paths of one root: its canonical form is kept per thread.
    thread_local std::string lastRoot;
    thread_local std::filesystem::path lastCanonicalRoot;
    if (lastRoot != root.c_str())
    {
        std::filesystem::path made = std::filesystem::weakly_canonical(root.c_str(), error);
        if (error)
            return false;
        lastRoot = root.c_str();
        lastCanonicalRoot = made;
    }
    const std::filesystem::path& canonicalRoot = lastCanonicalRoot;
    std::filesystem::path canonicalPath = std::filesystem::weakly_canonical(path.c_str(), error);
    if (error || !canonicalRoot.is_absolute())
        return false;
    std::string rootText = canonicalRoot.string();
    std::string pathText = canonicalPath.string();
    while (rootText.size() > 1 && rootText.back() == '/')
        rootText.pop_back();
    while (pathText.size() > 1 && pathText.back() == '/')
        pathText.pop_back();
    if (rootText != "/")
        rootText.push_back('/');
    return pathText.size() > rootText.size() && pathText.compare(0, rootText.size(), rootText) == 0;
}

bool RemoveCachePath(const EngineString& path, const EngineString& root)
{
    if (!IsPathStrictlyInside(path, root))
    {
        LogCacheError(
            FormatString("Refusing to delete '%s': it is not inside the cache '%s'", path.c_str(), root.c_str()));
        return false;
    }
    return RemovePath(path);
}

bool MoveCacheFile(const EngineString& source, const EngineString& destination, const EngineString& sourceRoot,
                   const EngineString& destinationRoot)
{
    if (!IsPathStrictlyInside(source, sourceRoot) || !IsPathStrictlyInside(destination, destinationRoot))
    {
        LogCacheError(FormatString("Refusing to move cache file '%s' to '%s': outside the cache", source.c_str(),
                                   destination.c_str()));
        return false;
    }
    FileEntry target(destination.c_str());
    if (target.Exists())
    {
        LogCacheError(FormatString("Unable to move cache file '%s' to '%s': destination exists", source.c_str(),
                                   destination.c_str()));
        return false;
    }
    FileEntry from(source.c_str());
    if (!from.MoveTo(target, kMoveBackupDestination))
    {
        LogCacheError(FormatString("Unable to move cache file '%s' to '%s': error code - %d", source.c_str(),
                                   destination.c_str(), int(from.lastError)));
        return false;
    }
    SetFileFlags(destination, 1, 0);
    return true;
}

bool MoveCacheFolder(const EngineString& source, const EngineString& destination, const EngineString& sourceRoot,
                     const EngineString& destinationRoot)
{
    if (DirectoryExists(destination) && !RemoveCachePath(destination, destinationRoot))
        return false;
    EngineString parent = PathParent(destination);
    if (!DirectoryExists(parent) && EnsureFolderExists(parent).empty())
        return false;
    return MoveCacheFile(source, destination, sourceRoot, destinationRoot);
}
