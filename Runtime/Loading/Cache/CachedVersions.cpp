// Cached bundle versions: how a (bundle name, hash) pair names its folder, the lookup across the caches
// with the move out of the legacy layout, renewal of the last use, listing and clearing.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Utility/Sha1.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/StandardFolders.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/Cache/CacheRegistry.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Names come from scripts and download addresses and are later deleted recursively: a bundle folder
// must stay a relative path of plain components.
bool IsSafeBundleFolder(const EngineString& folder)
{
    if (folder.empty() || folder[0] == '/')
        return false;
    if (std::memchr(folder.c_str(), '\0', folder.size()) != nullptr || std::strchr(folder.c_str(), '\\') != nullptr)
        return false;
    std::string text(folder.c_str(), folder.size());
    size_t start = 0;
    while (true)
    {
        size_t end = text.find('/', start);
        std::string component = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

EngineString CutAtQuery(const EngineString& text)
{
    const char* query = std::strchr(text.c_str(), '?');
    return query == nullptr ? text : EngineString(text.c_str(), uint32_t(query - text.c_str()));
}

void WarnInUse(const EngineString& name, const EngineString& hash)
{
    LogMessage(FormatString("AssetBundle '%s' with hash '%s' is still in use. ", name.c_str(), hash.c_str()).c_str(), 0,
               "", 0, kLogModeWarning);
}

bool ListSubFolders(const EngineString& path, std::vector<EngineString>& folders)
{
    VirtualFileSystem* files = GetVirtualFileSystem();
    dynamic_array<FileInfo> entries;
    if (files == nullptr || path.empty() ||
        !files->Enumerate(path.c_str(), entries, false, kEnumerateSkipHiddenFiles | kEnumerateSkipFiles))
        return false;
    for (const FileInfo& entry : entries)
        folders.push_back(EngineString(entry.path));
    return true;
}

bool IsValidHash(const Hash128& hash)
{
    return hash.u.halves[0] != 0 || hash.u.halves[1] != 0;
}
} // namespace

EngineString GetVersionFolderName(const EngineString& url, const EngineString& name, const Hash128& hash)
{
    EngineString bundle;
    if (!name.empty())
        bundle = PathWithoutExtension(name);
    else
    {
        std::string text(url.c_str(), url.size());
        std::replace(text.begin(), text.end(), '\\', '/');
        bundle = PathWithoutExtension(CutAtQuery(PathLastComponent(EngineString(text.c_str(), uint32_t(text.size())))));
    }
    if (!IsSafeBundleFolder(bundle))
    {
        LogMessage(FormatString("Invalid AssetBundle name '%s' for the cache: it must be a relative path of plain "
                                "names",
                                bundle.c_str())
                       .c_str(),
                   0, "", 0, kLogModeWarning);
        return EngineString();
    }
    return AppendPathName(bundle, FormatHash128(hash));
}

EngineString GetLegacyVersionFolderName(const EngineString& url, const Hash128& hash)
{
    EngineString text = CutAtQuery(PathLastComponent(url));
    if (IsValidHash(hash))
        text.append(FormatHash128(hash));
    return ComputeSHA1Hex(text.c_str(), text.size());
}

bool CacheRegistry::FindCachedVersion(const EngineString& url, const EngineString& name, const Hash128& hash,
                                      CacheFolder** cache, EngineString* folder, CacheFileList* files)
{
    CacheFileList scratchFiles;
    CacheFileList& list = files != nullptr ? *files : scratchFiles;
    EngineString relative = GetVersionFolderName(url, name, hash);
    if (relative.empty())
        return false;
    for (CacheFolder* each : m_Caches)
    {
        if (!each->HasDiskFolder())
            continue;
        EngineString path = AppendPathName(each->GetPath(), relative);
        list.clear();
        if (ReadCacheInfoFile(path, nullptr, &list))
        {
            if (cache != nullptr)
                *cache = each;
            if (folder != nullptr)
                *folder = path;
            return true;
        }
    }
    if (url.empty() || m_DefaultCache == nullptr || !m_DefaultCache->HasDiskFolder() ||
        m_CurrentForWriting == nullptr || !m_CurrentForWriting->HasDiskFolder())
        return false;
    EngineString legacy = AppendPathName(m_DefaultCache->GetPath(), GetLegacyVersionFolderName(url, hash));
    list.clear();
    if (!ReadCacheInfoFile(legacy, nullptr, &list))
        return false;
    EngineString destination = AppendPathName(m_CurrentForWriting->GetPath(), relative);
    if (!MoveCacheFolder(legacy, destination, m_DefaultCache->GetPath(), m_CurrentForWriting->GetPath()))
        return false;
    if (cache != nullptr)
        *cache = m_CurrentForWriting;
    if (folder != nullptr)
        *folder = destination;
    return true;
}

bool CacheRegistry::IsVersionCached(const EngineString& url, const EngineString& name, const Hash128& hash)
{
    return FindCachedVersion(url, name, hash, nullptr, nullptr, nullptr);
}

bool CacheRegistry::MarkAsUsed(const EngineString& url, const EngineString& name, const Hash128& hash)
{
    CacheFolder* cache = nullptr;
    EngineString folder;
    CacheFileList files;
    if (!FindCachedVersion(url, name, hash, &cache, &folder, &files))
        return false;
    int64_t now = GetCacheTimestamp();
    WriteCacheInfoFile(folder, files, now);
    cache->TouchIndexEntry(folder, now);
    return true;
}

bool CacheRegistry::ClearCachedVersions(const EngineString& name, const Hash128& hash, bool keep)
{
    for (CacheFolder* cache : m_Caches)
    {
        if (cache->IsReadOnly() || !cache->HasDiskFolder())
            continue;
        // The bundle folder is named as for any version; only its parent part matters here.
        EngineString relative = GetVersionFolderName(EngineString(), name, Hash128());
        if (relative.empty())
            return false;
        EngineString bundle = PathParent(AppendPathName(cache->GetPath(), relative));
        MutexLock hold(cache->GetLock());
        std::vector<EngineString> versions;
        ListSubFolders(bundle, versions);
        for (const EngineString& version : versions)
        {
            EngineString last = PathLastComponent(version);
            if (keep && StringToHash128(last) == hash)
                continue;
            FileEntry entry(version.c_str());
            if (cache->IsInUse(version) || entry.IsLocked())
            {
                WarnInUse(name, last);
                return false;
            }
            cache->RemoveIndexEntry(version);
            cache->RemoveInside(version);
        }
    }
    return true;
}

bool CacheRegistry::ClearCachedVersion(const EngineString& name, const Hash128& hash)
{
    for (CacheFolder* cache : m_Caches)
    {
        if (cache->IsReadOnly() || !cache->HasDiskFolder())
            continue;
        EngineString relative = GetVersionFolderName(EngineString(), name, hash);
        if (relative.empty())
            return false;
        EngineString folder = AppendPathName(cache->GetPath(), relative);
        MutexLock hold(cache->GetLock());
        if (!DirectoryExists(folder))
            continue;
        FileEntry entry(folder.c_str());
        if (cache->IsInUse(folder) || entry.IsLocked())
        {
            WarnInUse(name, FormatHash128(hash));
            return false;
        }
        cache->RemoveIndexEntry(folder);
        if (!cache->RemoveInside(folder))
            return false;
    }
    return true;
}

void CacheRegistry::GetCachedVersions(const EngineString& name, std::vector<Hash128>& hashes)
{
    auto ascending = [](const Hash128& a, const Hash128& b)
    {
        uint64_t aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
        for (int i = 7; i >= 0; --i)
        {
            aLow = (aLow << 8) | a.u.bytes[i];
            bLow = (bLow << 8) | b.u.bytes[i];
            aHigh = (aHigh << 8) | a.u.bytes[8 + i];
            bHigh = (bHigh << 8) | b.u.bytes[8 + i];
        }
        return aLow != bLow ? aLow < bLow : aHigh < bHigh;
    };
    std::set<Hash128, decltype(ascending)> found(ascending);
    EngineString relative = GetVersionFolderName(EngineString(), name, Hash128());
    if (relative.empty())
        return;
    for (CacheFolder* cache : m_Caches)
    {
        if (!cache->HasDiskFolder())
            continue;
        std::vector<EngineString> versions;
        ListSubFolders(PathParent(AppendPathName(cache->GetPath(), relative)), versions);
        for (const EngineString& version : versions)
            found.insert(StringToHash128(PathLastComponent(version)));
    }
    hashes.insert(hashes.end(), found.begin(), found.end());
}

CacheRegistry& GetCacheRegistry()
{
    static CacheRegistry* registry = []
    {
        CacheRegistry* made = new CacheRegistry();
        VirtualFileSystem* files = GetVirtualFileSystem();
        made->Initialize(files != nullptr ? files->CacheFolder() : EngineString(), GetApplicationCacheName());
        return made;
    }();
    return *registry;
}
