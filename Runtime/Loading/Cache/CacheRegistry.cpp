#include "Runtime/Loading/Cache/CacheRegistry.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Files/VirtualFileSystem.h"

#include <algorithm>

namespace
{
EngineString WithForwardSlashes(const EngineString& path)
{
    std::string text(path.c_str(), path.size());
    std::replace(text.begin(), text.end(), '\\', '/');
    return EngineString(text.c_str(), uint32_t(text.size()));
}

void LogWarning(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeWarning);
}
} // namespace

void CacheRegistry::Initialize(const EngineString& root, const EngineString& cacheName)
{
    Clear();
    m_Root = root;
    CacheFolder* cache = new CacheFolder();
    m_Caches.push_back(cache);
    m_DefaultCache = cache;
    m_CurrentForWriting = cache;
    cache->SetName(cacheName);
    // Without a per-user cache folder the paths would be relative to wherever the player runs: no disk
    // cache then.
    if (!m_Root.empty() && !cacheName.empty())
        cache->SetPath(AppendPathName(m_Root, cacheName));
    cache->SetMaximumSpace(kUnlimitedCacheSpace);
    if (!m_Root.empty())
    {
        // Pruned before the default cache's index walks the same folder.
        std::vector<CacheFolder*> listed;
        EnumerateCacheFolders(m_Root, false, listed);
        for (CacheFolder* each : listed)
            each->Release();
        CleanCachingWorkFolders(m_Root);
    }
    cache->StartIndex();
    m_CompressionEnabled = true;
}

void CacheRegistry::Clear()
{
    ReleaseListing();
    for (CacheFolder* cache : m_Caches)
        cache->Release();
    m_Caches.clear();
    for (CacheFolder* cache : m_Retired)
        cache->Release();
    m_Retired.clear();
    m_CurrentForWriting = nullptr;
    m_DefaultCache = nullptr;
}

int32_t CacheRegistry::AddCache(const EngineString& path, bool readOnly)
{
    CacheFolder* cache = new CacheFolder();
    m_Caches.push_back(cache);
    cache->SetReadOnly(readOnly);
    cache->SetName(PathLastComponent(path));
    cache->SetPath(path);
    cache->SetMaximumSpace(kUnlimitedCacheSpace);
    cache->StartIndex();
    return cache->GetId();
}

CacheFolder* CacheRegistry::FindCache(int32_t id) const
{
    int32_t position = IndexOfCache(id);
    return position < 0 ? nullptr : m_Caches[size_t(position)];
}

int32_t CacheRegistry::IndexOfCache(int32_t id) const
{
    for (size_t i = 0; i < m_Caches.size(); ++i)
        if (m_Caches[i]->GetId() == id)
            return int32_t(i);
    return -1;
}

CacheFolder* CacheRegistry::GetCacheAt(int32_t position) const
{
    if (position < 0 || size_t(position) >= m_Caches.size())
        return nullptr;
    return m_Caches[size_t(position)];
}

CacheFolder* CacheRegistry::GetCacheByPath(const EngineString& path) const
{
    EngineString converted = WithForwardSlashes(path);
    for (CacheFolder* cache : m_Caches)
        if (CompareCaseInsensitive(cache->GetPath().c_str(), converted.c_str()) == 0)
            return cache;
    return nullptr;
}

bool CacheRegistry::RemoveCache(int32_t position)
{
    CacheFolder* cache = GetCacheAt(position);
    if (cache == nullptr)
        return false;
    if (cache == m_DefaultCache)
    {
        LogWarning("Cannot remove the default cache.");
        return false;
    }
    if (cache == m_CurrentForWriting)
        m_CurrentForWriting = m_DefaultCache;
    m_Caches.erase(m_Caches.begin() + position);
    if (cache->HasVersionsInUse())
        m_Retired.push_back(cache);
    else
        cache->Release();
    return true;
}

void CacheRegistry::MoveCache(CacheFolder* source, CacheFolder* destination, bool after)
{
    auto from = std::find(m_Caches.begin(), m_Caches.end(), source);
    if (source == destination || from == m_Caches.end() ||
        std::find(m_Caches.begin(), m_Caches.end(), destination) == m_Caches.end())
        return;
    m_Caches.erase(from);
    auto to = std::find(m_Caches.begin(), m_Caches.end(), destination);
    m_Caches.insert(after ? to + 1 : to, source);
}

bool CacheRegistry::SetCurrentCacheForWriting(CacheFolder* cache)
{
    if (cache == nullptr || cache->IsReadOnly())
        return false;
    m_CurrentForWriting = cache;
    return true;
}

bool CacheRegistry::IsReady() const
{
    return std::all_of(m_Caches.begin(), m_Caches.end(), [](CacheFolder* cache) { return cache->IsReady(); });
}

bool CacheRegistry::ClearAllCaches()
{
    for (CacheFolder* cache : m_Caches)
        if (!cache->ClearCache())
            return false;
    ReleaseListing();
    return true;
}

bool CacheRegistry::ReleaseInUse(const EngineString& folder)
{
    for (CacheFolder* cache : m_Caches)
        if (cache->ReleaseInUse(folder))
            return true;
    for (auto it = m_Retired.begin(); it != m_Retired.end(); ++it)
    {
        CacheFolder* cache = *it;
        if (!cache->ReleaseInUse(folder))
            continue;
        if (!cache->HasVersionsInUse())
        {
            m_Retired.erase(it);
            cache->Release();
        }
        return true;
    }
    return false;
}

const std::vector<CacheFolder*>& CacheRegistry::GetCacheFolderListing()
{
    if (!m_HasListing)
    {
        if (!m_Root.empty())
            EnumerateCacheFolders(m_Root, true, m_Listing);
        m_HasListing = true;
    }
    return m_Listing;
}

void CacheRegistry::ReleaseListing()
{
    for (CacheFolder* cache : m_Listing)
        cache->Release();
    m_Listing.clear();
    m_HasListing = false;
}

EngineString CacheRegistry::GetCachingWorkFolder()
{
    EngineString base =
        m_Root.empty() ? EngineString() : EnsureFolderExists(AppendPathName(m_Root, kCacheWorkFolderName));
    if (base.empty())
    {
        LogMessage("Failed to get Caching Temp directory!", 0, "", 0, kLogModeError);
        return EngineString();
    }
    base.append("/");
    return CreateTemporaryCacheDirectory(base, 100);
}

void EnumerateCacheFolders(const EngineString& root, bool startIndex, std::vector<CacheFolder*>& caches)
{
    VirtualFileSystem* files = GetVirtualFileSystem();
    dynamic_array<FileInfo> entries;
    if (root.empty() || files == nullptr || !DirectoryExists(root) ||
        !files->Enumerate(root.c_str(), entries, false, 0))
        return;
    std::vector<EngineString> folders;
    for (const FileInfo& entry : entries)
    {
        EngineString path(entry.path);
        if (entry.isDirectory && DirectoryExists(path) && !(PathLastComponent(path) == kCacheWorkFolderName))
            folders.push_back(path);
    }
    std::sort(folders.begin(), folders.end());
    int64_t now = GetCacheTimestamp();
    for (const EngineString& path : folders)
    {
        CacheFolder* cache = new CacheFolder();
        EngineString name = PathLastComponent(path);
        cache->SetName(name);
        cache->SetPath(AppendPathName(root, name));
        cache->ReadInfo();
        if (cache->GetExpirationTime() < now)
        {
            cache->Release();
            RemoveCachePath(AppendPathName(root, name), root);
            continue;
        }
        if (startIndex)
            cache->StartIndex();
        caches.push_back(cache);
    }
}

void CleanCachingWorkFolders(const EngineString& root)
{
    EngineString temp = AppendPathName(root, kCacheWorkFolderName);
    VirtualFileSystem* files = GetVirtualFileSystem();
    dynamic_array<FileInfo> entries;
    if (root.empty() || files == nullptr || !DirectoryExists(temp) ||
        !files->Enumerate(temp.c_str(), entries, false, 0))
        return;
    for (const FileInfo& entry : entries)
    {
        EngineString path(entry.path);
        EngineString lock = AppendPathName(path, kCacheLockFileName);
        if (FileExists(lock) && IsFileLocked(path))
            continue;
        RemoveCachePath(path, temp);
    }
}
