#pragma once

// One download cache: a folder of cached bundle versions with a quota, an expiration delay, a
// read-only flag and an index of its versions ordered by last use, built on the cache's own
// "ReadCacheIndex" thread. Versions used by loaded bundles are marked in use with a locked "__lock"
// file that other player processes respect.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

constexpr int32_t kMaximumCacheExpirationDelay = 12960000; // 150 days
constexpr int64_t kUnlimitedCacheSpace = INT64_MAX;

class alignas(16) CacheFolder
{
public:
    struct IndexEntry
    {
        EngineString folder;
        uint64_t size;
        int64_t lastUsed;
    };

    CacheFolder();
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release stops the index thread, lets go of every in-use lock and destroys the object.
    void Release();

    int32_t GetId() const { return m_Id; }
    const EngineString& GetName() const { return m_Name; }
    const EngineString& GetPath() const { return m_Path; }
    void SetName(const EngineString& name) { m_Name = name; }
    // '\' becomes '/'.
    void SetPath(const EngineString& path);
    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    // A cache without a path (no per-user cache folder) keeps nothing on disk.
    bool HasDiskFolder() const { return !m_Path.empty(); }
    bool IsReady() const { return m_Ready.load(); }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    // Above the maximum the error is logged and the maximum stored; rewrites the cache info file.
    void SetExpirationDelay(int32_t seconds);
    int64_t GetMaximumSpace() const { return m_MaximumSpace; }
    void SetMaximumSpace(int64_t bytes) { m_MaximumSpace = bytes; }
    int64_t GetSpaceUsed();

    // now + delay, replaced by the stored expiration when the cache info file has one.
    void ReadInfo();
    void WriteInfo(bool refresh);
    // Empties the index and walks the folder on the index thread.
    void StartIndex();
    // Waits for the index thread; for callers that need the complete figures (tests, shutdown).
    void WaitForIndex();

    EngineString GetFolderPath(const EngineString& relative, bool create) const;
    // The smaller of the quota left and the free disk space at the cache's own folder.
    int64_t GetFreeSpace();
    // Evicts least recently used versions until the free space reaches the need.
    bool MakeRoom(uint64_t needed);
    bool MakeRoomInQuota(uint64_t needed);

    void AddIndexEntry(const EngineString& folder, uint64_t size);
    void TouchIndexEntry(const EngineString& folder, int64_t time);
    void RemoveIndexEntry(const EngineString& folder);
    // A copy of the index in eviction order.
    std::vector<IndexEntry> GetIndex();

    void MarkInUse(const EngineString& folder);
    // True when the folder was marked.
    bool ReleaseInUse(const EngineString& folder);
    bool HasVersionsInUse();
    bool IsInUse(const EngineString& folder);

    bool ClearCache();

    // Guarded recursive delete of a path inside this cache.
    bool RemoveInside(const EngineString& path);

    Mutex& GetLock() { return m_Lock; }

private:
    struct InUseMark
    {
        int descriptor = -1;
        // False when another process holds the lock: the mark stays, the file is never deleted.
        bool owned = false;
    };

    ~CacheFolder();
    static void* IndexThreadMain(void* self);
    void BuildIndex();
    bool IsSkippedForEviction(const IndexEntry& entry);
    // Linear: the index is ordered for eviction, not for lookups by folder.
    std::multimap<int64_t, IndexEntry>::iterator FindIndexEntry(const EngineString& folder);
    static void ReleaseMark(const EngineString& folder, InUseMark& mark);

    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Id;
    bool m_ReadOnly = false;
    EngineString m_Name;
    EngineString m_Path;
    int64_t m_ExpirationTime = INT32_MAX;
    int64_t m_SpaceUsed = 0;
    int64_t m_MaximumSpace = kUnlimitedCacheSpace;
    int32_t m_ExpirationDelay = kMaximumCacheExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Lock;
    std::atomic<bool> m_Ready{false};
    // By last use; equal times keep their insertion order (a multimap inserts after equal keys).
    std::multimap<int64_t, IndexEntry> m_Index;
    std::map<EngineString, InUseMark> m_InUse;
};
