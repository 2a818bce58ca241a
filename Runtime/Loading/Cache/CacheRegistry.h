#pragma once

// The process-wide list of download caches: the default cache in the per-user cache folder, caches
// added by scripts in search order, the current cache for writing, and the cached bundle versions
// (naming, lookup with the move out of the legacy layout, last-use renewal, listing and clearing).
// The caches list and its pointers are changed on the main thread only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Loading/Cache/CacheFiles.h"
#include "Runtime/Loading/Cache/CacheFolder.h"

#include <vector>

class CacheRegistry
{
public:
    CacheRegistry() = default;
    ~CacheRegistry() { Clear(); }
    CacheRegistry(const CacheRegistry&) = delete;
    CacheRegistry& operator=(const CacheRegistry&) = delete;

    // Makes the default cache named cacheName inside root (the per-user cache folder), prunes expired
    // cache folders and cleans the unlocked work folders. An empty root means no disk cache at all:
    // nothing is touched, lookups miss and nothing is written.
    void Initialize(const EngineString& root, const EngineString& cacheName);
    void Clear();

    const EngineString& GetRootPath() const { return m_Root; }
    int32_t AddCache(const EngineString& path, bool readOnly);
    CacheFolder* FindCache(int32_t id) const;
    int32_t IndexOfCache(int32_t id) const;
    // '\' counts as '/', ASCII letter case is ignored.
    CacheFolder* GetCacheByPath(const EngineString& path) const;
    bool RemoveCache(int32_t position);
    // Nothing unless both are registered and differ.
    void MoveCacheAfter(CacheFolder* source, CacheFolder* destination) { MoveCache(source, destination, true); }
    void MoveCacheBefore(CacheFolder* source, CacheFolder* destination) { MoveCache(source, destination, false); }
    int32_t GetCacheCount() const { return int32_t(m_Caches.size()); }
    CacheFolder* GetCacheAt(int32_t position) const;
    CacheFolder* GetCurrentCacheForWriting() const { return m_CurrentForWriting; }
    CacheFolder* GetDefaultCache() const { return m_DefaultCache; }
    // False, with the cache unchanged, for a read-only cache: the script layer raises the exception.
    bool SetCurrentCacheForWriting(CacheFolder* cache);
    bool IsReady() const;
    bool ClearAllCaches();
    // Searches the registered caches and those removed while their versions were still in use.
    bool ReleaseInUse(const EngineString& folder);
    bool GetCompressionEnabled() const { return m_CompressionEnabled; }
    void SetCompressionEnabled(bool enabled) { m_CompressionEnabled = enabled; }

    // The cache folders found in the per-user cache folder, built on first request.
    const std::vector<CacheFolder*>& GetCacheFolderListing();

    // Versions.
    bool FindCachedVersion(const EngineString& url, const EngineString& name, const Hash128& hash, CacheFolder** cache,
                           EngineString* folder, CacheFileList* files);
    bool IsVersionCached(const EngineString& url, const EngineString& name, const Hash128& hash);
    bool MarkAsUsed(const EngineString& url, const EngineString& name, const Hash128& hash);
    bool ClearCachedVersions(const EngineString& name, const Hash128& hash, bool keep);
    bool ClearCachedVersion(const EngineString& name, const Hash128& hash);
    // Each hash once, ascending by its two halves read as little-endian numbers.
    void GetCachedVersions(const EngineString& name, std::vector<Hash128>& hashes);

    // A new, uniquely named work folder in "Temp" of the per-user cache folder; empty on failure.
    EngineString GetCachingWorkFolder();

private:
    void MoveCache(CacheFolder* source, CacheFolder* destination, bool after);
    void ReleaseListing();
    void ReleaseRetired();

    EngineString m_Root;
    std::vector<CacheFolder*> m_Caches;
    // Removed caches whose versions are still in use, kept so their locks stay held until released.
    std::vector<CacheFolder*> m_Retired;
    std::vector<CacheFolder*> m_Listing;
    bool m_HasListing = false;
    CacheFolder* m_CurrentForWriting = nullptr;
    CacheFolder* m_DefaultCache = nullptr;
    bool m_CompressionEnabled = true;
};

// The instance; made on first use in the file system's per-user cache folder.
CacheRegistry& GetCacheRegistry();

// Lists the cache folders in root ("Temp" excluded); expired ones are deleted and left out. With
// startIndex each listed cache walks its folder on its own thread.
void EnumerateCacheFolders(const EngineString& root, bool startIndex, std::vector<CacheFolder*>& caches);
// Removes every entry of root's "Temp" folder except work folders whose "__lock" is held.
void CleanCachingWorkFolders(const EngineString& root);

// The folder of a version relative to its cache: the bundle folder (the bundle name without extension,
// else the URL's last component without query and extension) and the hash's 32 hexadecimal digits.
// Empty (with a warning) when the bundle folder is absolute or has an empty, "." or ".." component, a
// '\' or a NUL: such a version is never cached.
EngineString GetVersionFolderName(const EngineString& url, const EngineString& name, const Hash128& hash);
// The 40 hexadecimal digits of the SHA-1 of the URL's last component (query cut) and the hash's digits.
EngineString GetLegacyVersionFolderName(const EngineString& url, const Hash128& hash);
