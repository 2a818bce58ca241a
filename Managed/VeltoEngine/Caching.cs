using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // One download cache, named by its id; -1 names none. An id is never given to a second cache.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Cache : IEquatable<Cache>
    {
        private int m_Handle;

        internal int handle
        {
            get { return m_Handle; }
        }

        public bool valid
        {
            get { return IsValidInternal(m_Handle); }
        }

        public bool ready
        {
            get { return IsReadyInternal(m_Handle); }
        }

        public bool readOnly
        {
            get { return IsReadonlyInternal(m_Handle); }
        }

        public string path
        {
            get { return GetPathInternal(m_Handle); }
        }

        public int index
        {
            get { return GetIndexInternal(m_Handle); }
        }

        public long spaceFree
        {
            get { return GetSpaceFreeInternal(m_Handle); }
        }

        public long maximumAvailableStorageSpace
        {
            get { return GetMaximumDiskSpaceAvailableInternal(m_Handle); }
            set { SetMaximumDiskSpaceAvailableInternal(m_Handle, value); }
        }

        public long spaceOccupied
        {
            get { return GetCachingDiskSpaceUsedInternal(m_Handle); }
        }

        // Seconds a cached version is kept after its last use.
        public int expirationTime
        {
            get { return GetExpirationDelay(m_Handle); }
            set { SetExpirationDelay(m_Handle, value); }
        }

        public bool ClearCache()
        {
            return ClearCacheInternal(m_Handle);
        }

        public bool Equals(Cache other)
        {
            return m_Handle == other.m_Handle;
        }

        public override bool Equals(object obj)
        {
            return obj is Cache && Equals((Cache)obj);
        }

        public override int GetHashCode()
        {
            return m_Handle;
        }

        public static bool operator ==(Cache a, Cache b)
        {
            return a.m_Handle == b.m_Handle;
        }

        public static bool operator !=(Cache a, Cache b)
        {
            return a.m_Handle != b.m_Handle;
        }
    }

    // A cache folder found in the per-user cache folder.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }

    // The download caches: their list, the cache new downloads go to, and the cached bundle versions.
    public sealed partial class Caching
    {
        private Caching()
        {
        }

        public static Cache defaultCache
        {
            get
            {
                Cache cache;
                INTERNAL_get_defaultCache(out cache);
                return cache;
            }
        }

        public static Cache currentCacheForWriting
        {
            get
            {
                Cache cache;
                INTERNAL_get_currentCacheForWriting(out cache);
                return cache;
            }
            set { INTERNAL_set_currentCacheForWriting(ref value); }
        }

        public static Cache AddCache(string cachePath)
        {
            return AddCache(cachePath, false);
        }

        internal static Cache AddCache(string cachePath, bool isReadonly)
        {
            Cache cache;
            INTERNAL_CALL_AddCache_Internal(cachePath, isReadonly, out cache);
            return cache;
        }

        public static Cache GetCacheAt(int cacheIndex)
        {
            Cache cache;
            INTERNAL_CALL_GetCacheAt(cacheIndex, out cache);
            return cache;
        }

        public static Cache GetCacheByPath(string cachePath)
        {
            Cache cache;
            INTERNAL_CALL_GetCacheByPath(cachePath, out cache);
            return cache;
        }

        public static bool RemoveCache(Cache cache)
        {
            return INTERNAL_CALL_RemoveCache(ref cache);
        }

        public static void MoveCacheBefore(Cache src, Cache dst)
        {
            INTERNAL_CALL_MoveCacheBefore(ref src, ref dst);
        }

        public static void MoveCacheAfter(Cache src, Cache dst)
        {
            INTERNAL_CALL_MoveCacheAfter(ref src, ref dst);
        }

        public static bool ClearCachedVersion(string assetBundleName, Hash128 hash)
        {
            return INTERNAL_CALL_ClearCachedVersion(assetBundleName, ref hash);
        }

        public static bool ClearOtherCachedVersions(string assetBundleName, Hash128 hash)
        {
            return INTERNAL_CALL_ClearOtherCachedVersions(assetBundleName, ref hash);
        }

        public static void GetCachedVersions(string assetBundleName, List<Hash128> outCachedVersions)
        {
            if (outCachedVersions == null)
                throw new ArgumentNullException("outCachedVersions");
            GetCachedVersionsInternal(assetBundleName, outCachedVersions);
        }

        public static bool IsVersionCached(string url, Hash128 hash)
        {
            return IsVersionCached(url, "", hash);
        }

        internal static bool IsVersionCached(string url, string assetBundleName, Hash128 hash)
        {
            return INTERNAL_CALL_IsVersionCached(url, assetBundleName, ref hash);
        }

        public static bool MarkAsUsed(string url, Hash128 hash)
        {
            return MarkAsUsed(url, "", hash);
        }

        internal static bool MarkAsUsed(string url, string assetBundleName, Hash128 hash)
        {
            return INTERNAL_CALL_MarkAsUsed(url, assetBundleName, ref hash);
        }
    }
}
