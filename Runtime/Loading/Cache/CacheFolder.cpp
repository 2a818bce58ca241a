#include "Runtime/Loading/Cache/CacheFolder.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/Cache/CacheFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
std::atomic<int32_t> s_NextCacheId{0};

constexpr EnumerateFlags kFoldersOnly = kEnumerateSkipHiddenFiles | kEnumerateSkipFiles;

bool ListFolder(const EngineString& path, EnumerateFlags flags, dynamic_array<FileInfo>& list)
{
    VirtualFileSystem* files = GetVirtualFileSystem();
    return files != nullptr && files->Enumerate(path.c_str(), list, false, flags);
}

// Adds the folder's own file bytes as one candidate and walks its sub-folders the same way. The cache
// lies on the local disk: the walk reads the directories itself (entry types from the listing, one
// stat per file) rather than one resolved file-system call per entry.
void WalkVersionFolder(const std::string& folder, std::vector<std::pair<EngineString, uint64_t>>& candidates)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    uint64_t total = 0;
    std::vector<std::string> folders;
    while (dirent* entry = ::readdir(listing))
    {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat info
        {
        };
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK || !isFolder)
        {
            if (::fstatat(::dirfd(listing), name, &info, 0) != 0)
                continue;
            isFolder = S_ISDIR(info.st_mode);
        }
        if (isFolder)
            folders.push_back(folder + "/" + name);
        else
            total += uint64_t(info.st_size);
    }
    ::closedir(listing);
    for (const std::string& child : folders)
        WalkVersionFolder(child, candidates);
    if (total > 0)
        candidates.emplace_back(EngineString(folder.c_str(), uint32_t(folder.size())), total);
}

// Opens and locks "__lock" so that the path still names the locked file afterwards: a holder that
// deleted the file between our open and our lock would otherwise leave us locking an orphan.
bool LockFreshLockFile(const EngineString& path, int& descriptor)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close(fd);
            return false;
        }
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
        {
            // Empty, as a freshly created lock file is; a failure leaves stray bytes, no harm.
            [[maybe_unused]] int truncated = ::ftruncate(fd, 0);
            descriptor = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}
} // namespace

CacheFolder::CacheFolder() : m_Id(s_NextCacheId.fetch_add(1))
{
    m_IndexThread.SetName("ReadCacheIndex");
}

CacheFolder::~CacheFolder()
{
    m_Ready.store(true);
    m_IndexThread.Join(true);
    MutexLock hold(m_Lock);
    for (auto& [folder, mark] : m_InUse)
        ReleaseMark(folder, mark);
    m_InUse.clear();
    m_Index.clear();
}

void CacheFolder::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void CacheFolder::SetPath(const EngineString& path)
{
    std::string text(path.c_str(), path.size());
    std::replace(text.begin(), text.end(), '\\', '/');
    m_Path = EngineString(text.c_str(), uint32_t(text.size()));
}

void CacheFolder::SetExpirationDelay(int32_t seconds)
{
    if (seconds > kMaximumCacheExpirationDelay)
    {
        LogMessage(FormatString("Cache expiration may not be higher then %d", kMaximumCacheExpirationDelay).c_str(), 0,
                   "", 0, kLogModeError);
        seconds = kMaximumCacheExpirationDelay;
    }
    m_ExpirationDelay = seconds;
    if (!m_ReadOnly && HasDiskFolder() && DirectoryExists(m_Path))
        WriteInfo(true);
}

int64_t CacheFolder::GetSpaceUsed()
{
    MutexLock hold(m_Lock);
    return m_SpaceUsed;
}

void CacheFolder::ReadInfo()
{
    m_ExpirationTime = GetCacheTimestamp() + m_ExpirationDelay;
    int64_t stored = 0;
    if (HasDiskFolder() && ReadCacheFolderInfo(m_Path, stored))
        m_ExpirationTime = stored;
}

void CacheFolder::WriteInfo(bool refresh)
{
    if (!HasDiskFolder())
        return;
    MutexLock hold(m_Lock);
    if (refresh)
        m_ExpirationTime = GetCacheTimestamp() + m_ExpirationDelay;
    WriteCacheFolderInfo(m_Path, m_ExpirationTime, m_Index.empty() ? 0 : m_Index.begin()->second.lastUsed);
}

void CacheFolder::StartIndex()
{
    m_IndexThread.Join(true);
    ReadInfo();
    {
        MutexLock hold(m_Lock);
        m_Ready.store(false);
        m_SpaceUsed = 0;
        m_Index.clear();
    }
    // A folder that does not exist yet has nothing to walk: ready at once, and no info file written.
    if (!HasDiskFolder() || !DirectoryExists(m_Path) || !m_IndexThread.Start(&IndexThreadMain, this))
        m_Ready.store(true);
}

void CacheFolder::WaitForIndex()
{
    m_IndexThread.Join(false);
}

void* CacheFolder::IndexThreadMain(void* self)
{
    static_cast<CacheFolder*>(self)->BuildIndex();
    return nullptr;
}

void CacheFolder::BuildIndex()
{
    std::vector<std::pair<EngineString, uint64_t>> candidates;
    dynamic_array<FileInfo> bundles;
    if (ListFolder(m_Path, kFoldersOnly, bundles))
        for (const FileInfo& bundle : bundles)
            WalkVersionFolder(bundle.path, candidates);
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [folder, size] : candidates)
    {
        if (m_Ready.load() || m_IndexThread.IsQuitRequested())
            break;
        AddIndexEntry(folder, size);
    }
    MutexLock hold(m_Lock);
    if (!m_ReadOnly && DirectoryExists(m_Path))
        WriteInfo(false);
    m_Ready.store(true);
}

EngineString CacheFolder::GetFolderPath(const EngineString& relative, bool create) const
{
    if (!HasDiskFolder())
        return EngineString();
    EngineString path = AppendPathName(m_Path, relative);
    return create ? EnsureFolderExists(path) : path;
}

int64_t CacheFolder::GetFreeSpace()
{
    MutexLock hold(m_Lock);
    int64_t quota = m_MaximumSpace > m_SpaceUsed ? m_MaximumSpace - m_SpaceUsed : 0;
    VirtualFileSystem* files = GetVirtualFileSystem();
    uint64_t disk = 0;
    // The disk that holds this cache, not the per-user folder: added caches may lie elsewhere.
    if (files != nullptr && HasDiskFolder() && DirectoryExists(m_Path) && files->FreeSpace(m_Path.c_str(), &disk))
        return disk < uint64_t(quota) ? int64_t(disk) : quota;
    return quota;
}

bool CacheFolder::IsSkippedForEviction(const IndexEntry& entry)
{
    return !DirectoryExists(entry.folder) || m_InUse.count(entry.folder) != 0 || IsFileLocked(entry.folder) ||
           !RemoveInside(entry.folder);
}

bool CacheFolder::MakeRoom(uint64_t needed)
{
    MutexLock hold(m_Lock);
    int64_t free = GetFreeSpace();
    for (auto it = m_Index.begin(); it != m_Index.end() && free < int64_t(needed);)
    {
        if (IsSkippedForEviction(it->second))
        {
            ++it;
            continue;
        }
        m_SpaceUsed -= int64_t(it->second.size);
        free += int64_t(it->second.size);
        it = m_Index.erase(it);
    }
    return free >= int64_t(needed);
}

bool CacheFolder::MakeRoomInQuota(uint64_t needed)
{
    MutexLock hold(m_Lock);
    auto left = [this] { return m_MaximumSpace - m_SpaceUsed; };
    for (auto it = m_Index.begin(); it != m_Index.end() && left() < int64_t(needed);)
    {
        if (IsSkippedForEviction(it->second))
        {
            ++it;
            continue;
        }
        m_SpaceUsed -= int64_t(it->second.size);
        it = m_Index.erase(it);
    }
    return left() >= int64_t(needed);
}

void CacheFolder::AddIndexEntry(const EngineString& folder, uint64_t size)
{
    int64_t lastUsed = 0;
    if (!ReadCacheInfoFile(folder, &lastUsed, nullptr))
        lastUsed = 0;
    if (lastUsed > 0 && lastUsed < GetCacheTimestamp() - m_ExpirationDelay)
    {
        RemoveInside(folder);
        return;
    }
    MutexLock hold(m_Lock);
    m_SpaceUsed += int64_t(size);
    m_Index.emplace(lastUsed, IndexEntry{folder, size, lastUsed});
}

void CacheFolder::TouchIndexEntry(const EngineString& folder, int64_t time)
{
    MutexLock hold(m_Lock);
    auto it = FindIndexEntry(folder);
    if (it == m_Index.end())
        return;
    IndexEntry entry = it->second;
    m_Index.erase(it);
    entry.lastUsed = time;
    m_Index.emplace(time, entry);
}

void CacheFolder::RemoveIndexEntry(const EngineString& folder)
{
    MutexLock hold(m_Lock);
    auto it = FindIndexEntry(folder);
    if (it == m_Index.end())
        return;
    m_SpaceUsed -= int64_t(it->second.size);
    m_Index.erase(it);
}

std::multimap<int64_t, CacheFolder::IndexEntry>::iterator CacheFolder::FindIndexEntry(const EngineString& folder)
{
    return std::find_if(m_Index.begin(), m_Index.end(), [&](const auto& e) { return e.second.folder == folder; });
}

std::vector<CacheFolder::IndexEntry> CacheFolder::GetIndex()
{
    MutexLock hold(m_Lock);
    std::vector<IndexEntry> entries;
    for (const auto& [time, entry] : m_Index)
        entries.push_back(entry);
    return entries;
}

void CacheFolder::MarkInUse(const EngineString& folder)
{
    MutexLock hold(m_Lock);
    if (m_InUse.count(folder) != 0)
        return;
    InUseMark mark;
    // Held by another process: the mark stays ours, the file stays theirs.
    mark.owned = LockFreshLockFile(AppendPathName(folder, kCacheLockFileName), mark.descriptor);
    m_InUse.emplace(folder, mark);
}

void CacheFolder::ReleaseMark(const EngineString& folder, InUseMark& mark)
{
    if (!mark.owned)
        return;
    // Unlinked while still locked, so no other process can lock the name we are about to drop.
    ::unlink(AppendPathName(folder, kCacheLockFileName).c_str());
    ::close(mark.descriptor);
    mark.owned = false;
    mark.descriptor = -1;
}

bool CacheFolder::ReleaseInUse(const EngineString& folder)
{
    InUseMark mark;
    {
        MutexLock hold(m_Lock);
        auto it = m_InUse.find(folder);
        if (it == m_InUse.end())
            return false;
        mark = it->second;
        m_InUse.erase(it);
    }
    ReleaseMark(folder, mark);
    return true;
}

bool CacheFolder::HasVersionsInUse()
{
    MutexLock hold(m_Lock);
    return !m_InUse.empty();
}

bool CacheFolder::IsInUse(const EngineString& folder)
{
    MutexLock hold(m_Lock);
    return m_InUse.count(folder) != 0;
}

bool CacheFolder::ClearCache()
{
    if (m_ReadOnly || !HasDiskFolder())
        return true;
    if (!m_Ready.load())
        m_IndexThread.Join(true);
    MutexLock hold(m_Lock);
    if (!m_InUse.empty())
        return false;
    if (DirectoryExists(m_Path))
    {
        FileEntry entry(m_Path.c_str());
        if (entry.IsLocked())
            return false;
        // The cache folder itself goes: only a folder that is not the file system's root.
        if (m_Path == "/" || !entry.Delete(true))
            return false;
    }
    m_SpaceUsed = 0;
    m_Index.clear();
    m_Ready.store(true);
    EnsureFolderExists(m_Path);
    return true;
}

bool CacheFolder::RemoveInside(const EngineString& path)
{
    return RemoveCachePath(path, m_Path);
}
