// Test scripts of the download cache's internal calls (VeltoEngine.Caching and VeltoEngine.Cache).
using System;
using System.Collections.Generic;
using System.Text;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class CachingCases
    {
        // The hash's bytes in memory order as hexadecimal digits, as the cache names its version folders.
        public static unsafe string Hex(Hash128 hash)
        {
            byte* bytes = (byte*)&hash;
            var text = new StringBuilder();
            for (int i = 0; i < 16; ++i)
                text.Append(bytes[i].ToString("x2"));
            return text.ToString();
        }

        public static unsafe Hash128 Parse(string hex)
        {
            Hash128 hash = new Hash128();
            byte* bytes = (byte*)&hash;
            for (int i = 0; i < 16; ++i)
                bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
            return hash;
        }

        // A Cache value holding any id, as a script could make one.
        public static unsafe Cache CacheOf(int id)
        {
            Cache cache = new Cache();
            *(int*)&cache = id;
            return cache;
        }

        static string Join(List<Hash128> hashes)
        {
            var parts = new List<string>();
            foreach (Hash128 hash in hashes)
                parts.Add(Hex(hash));
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }

        // The engine's array form of the versions (internal to the engine assembly).
        static string ArrayOfVersions(string assetBundleName)
        {
            var hashes = (Hash128[])Report.CallHidden(typeof(Caching), "GetCachedVersions", assetBundleName);
            return Join(new List<Hash128>(hashes));
        }

        // The current cache's figures: "spaceFree spaceAvailable spaceOccupied spaceUsed maximum delay".
        public static string CurrentFigures()
        {
            return Report.Text(Caching.spaceFree) + " " + Report.Text(Caching.spaceAvailable) + " " +
                   Report.Text(Caching.spaceOccupied) + " " + Report.Text(Caching.spaceUsed) + " " +
                   Report.Text(Caching.maximumAvailableDiskSpace) + " " + Report.Text(Caching.expirationDelay);
        }

        // The quota of the current cache set below, at and above what it uses, then put back.
        public static string QuotaFigures()
        {
            long saved = Caching.maximumAvailableDiskSpace;
            var parts = new List<string>();
            foreach (long maximum in new long[] { 0x100000005L, 5, -3 })
            {
                Caching.maximumAvailableDiskSpace = maximum;
                parts.Add(Report.Text(Caching.spaceFree) + "/" + Report.Text(Caching.spaceAvailable) + "/" +
                          Report.Text(Caching.currentCacheForWriting.spaceFree));
            }
            Caching.maximumAvailableDiskSpace = saved;
            return string.Join(" ", parts.ToArray());
        }

        // Non-zero bytes read back as 1: "<after 7> <after 0> <after 1>".
        public static string Compression()
        {
            Caching.compressionEnabled = Report.BoolOfByte(7);
            int seven = Report.Byte(Caching.compressionEnabled);
            Caching.compressionEnabled = false;
            int zero = Report.Byte(Caching.compressionEnabled);
            Caching.compressionEnabled = true;
            return seven + " " + zero + " " + Report.Byte(Caching.compressionEnabled);
        }

        // What each misuse raises, or answers where it raises nothing.
        public static string Misuse()
        {
            Cache gone = CacheOf(-7);
            Hash128 hash = new Hash128(1, 2, 3, 4);
            return Report.All(
                () => Caching.GetCacheAt(-1),
                () => Caching.GetCacheAt(Caching.cacheCount),
                () => Caching.GetCacheByPath(""),
                () => Caching.GetCacheByPath(null),
                () => Caching.RemoveCache(gone),
                () => { Caching.MoveCacheBefore(gone, Caching.defaultCache); return "moved"; },
                () => { Caching.MoveCacheAfter(Caching.defaultCache, gone); return "moved"; },
                () => { Caching.MoveCacheAfter(gone, gone); return "moved"; },
                () => { Caching.currentCacheForWriting = gone; return "set"; },
                () => gone.valid,
                () => gone.index,
                () => gone.path,
                () => gone.readOnly,
                () => gone.ready,
                () => gone.spaceFree,
                () => gone.spaceOccupied,
                () => gone.maximumAvailableStorageSpace,
                () => { gone.maximumAvailableStorageSpace = 1; return "set"; },
                () => gone.expirationTime,
                () => { gone.expirationTime = 1; return "set"; },
                () => gone.ClearCache(),
                () => Caching.ClearCachedVersion("", hash),
                () => Caching.ClearOtherCachedVersions(null, hash),
                () => Caching.ClearAllCachedVersions(""),
                () => Caching.IsVersionCached("", hash),
                () => Caching.MarkAsUsed("", hash),
                () => Caching.GetVersionFromCache("http://h/dl/Level.Assets.bundle?v=3"),
                () => Caching.GetVersionFromCache(null));
        }

        // Adds two caches, finds, orders, makes current and removes them; a read-only third is refused
        // for writing. One line of results.
        public static string CacheList(string first, string second, string readOnlyPath)
        {
            Cache def = Caching.defaultCache;
            int count = Caching.cacheCount;
            Cache a = Caching.AddCache(first);
            Cache b = Caching.AddCache(second);
            var parts = new List<string>();
            parts.Add("count+" + (Caching.cacheCount - count));
            parts.Add("at " + (Caching.GetCacheAt(count) == a) + " " + (Caching.GetCacheAt(count + 1) == b));
            parts.Add("fresh " + Report.Text(b.maximumAvailableStorageSpace) + " " + b.expirationTime + " " +
                      b.readOnly + " " + (b.path == second));
            string shouted = second.ToUpperInvariant().Replace('/', '\\');
            parts.Add("byPath " + (Caching.GetCacheByPath(shouted) == b) + " " +
                      Caching.GetCacheByPath(second + "/nothing").valid);
            Caching.MoveCacheBefore(b, a);
            parts.Add("before " + b.index + " " + a.index);
            Caching.MoveCacheAfter(b, b);
            Caching.MoveCacheBefore(a, a);
            parts.Add("self " + b.index + " " + a.index);
            Caching.MoveCacheAfter(b, a);
            parts.Add("after " + a.index + " " + b.index);
            b.expirationTime = 12960001;
            parts.Add("delay " + b.expirationTime);
            Caching.currentCacheForWriting = b;
            parts.Add("current " + (Caching.currentCacheForWriting == b) + " " + Caching.expirationDelay);
            parts.Add("remove " + Caching.RemoveCache(b) + " " + b.valid + " " + b.index + " " +
                      (Caching.currentCacheForWriting == def));
            parts.Add("default " + Caching.RemoveCache(def) + " " + def.valid + " " + def.index);
            var ro = (Cache)Report.CallHidden(typeof(Caching), "AddCache", readOnlyPath, true);
            parts.Add("readonly " + ro.readOnly + " " +
                      Report.Run(() => { Caching.currentCacheForWriting = ro; return "set"; }) + " " +
                      (Caching.currentCacheForWriting == def) + " " + ro.ClearCache());
            Caching.RemoveCache(ro);
            Caching.RemoveCache(a);
            parts.Add("left " + (Caching.cacheCount - count) + " " + (a.valid || ro.valid));
            return string.Join(" | ", parts.ToArray());
        }

        // The version calls over caches at the given paths (searched in that order), for the bundle
        // "Level.Assets.bundle" (folder "Level.Assets") and the hashes given as hexadecimal digits.
        public static string Versions(string first, string second, string kept, string other, string absent)
        {
            Cache a = Caching.AddCache(first);
            Cache b = Caching.AddCache(second);
            const string url = "http://h/dl/Level.Assets.bundle?v=3";
            var parts = new List<string>();
            parts.Add("array " + ArrayOfVersions("Level.Assets.bundle"));
            var list = new List<Hash128> { new Hash128(9, 9, 9, 9), new Hash128(8, 8, 8, 8), new Hash128(7, 7, 7, 7) };
            Caching.GetCachedVersions("Level.Assets.bundle", list);
            parts.Add("list " + Join(list));
            parts.Add("cached " + Caching.IsVersionCached(url, Parse(kept)) + " " +
                      Caching.IsVersionCached(url, Parse(absent)) + " " +
                      Caching.IsVersionCached("http://h/dl/Other.bundle", Parse(kept)));
            parts.Add("used " + Caching.MarkAsUsed(url, Parse(other)) + " " + Caching.MarkAsUsed(url, Parse(absent)));
            parts.Add("others " + Caching.ClearOtherCachedVersions("Level.Assets.bundle", Parse(kept)) + " " +
                      ArrayOfVersions("Level.Assets.bundle"));
            parts.Add("one " + Caching.ClearCachedVersion("Level.Assets.bundle", Parse(kept)) + " " +
                      ArrayOfVersions("Level.Assets.bundle"));
            parts.Add("all " + Caching.ClearAllCachedVersions("Level.Assets.bundle"));
            Caching.RemoveCache(a);
            Caching.RemoveCache(b);
            return string.Join(" | ", parts.ToArray());
        }

        // Renews the version of Level.Assets with the hash in a cache added at the path.
        public static string MarkAsUsedIn(string path, string hash)
        {
            Cache cache = Caching.AddCache(path);
            bool used = Caching.MarkAsUsed("http://h/dl/Level.Assets.bundle", Parse(hash));
            Caching.RemoveCache(cache);
            return used.ToString();
        }

        // Adds a cache and answers once it is ready (the index walk runs on its own thread): its figures,
        // a clear of it, and its figures after.
        public static string ClearOne(string path)
        {
            Cache cache = Caching.AddCache(path);
            var parts = new List<string>();
            for (int i = 0; i < 2000 && !cache.ready; ++i)
                System.Threading.Thread.Sleep(5);
            parts.Add(cache.ready + " " + cache.spaceOccupied + " " + cache.spaceFree);
            parts.Add(cache.ClearCache() + " " + cache.spaceOccupied);
            Caching.RemoveCache(cache);
            return string.Join(" | ", parts.ToArray());
        }

        // The cache folders listed in the per-user cache folder: "name:expires" each.
        public static string Index()
        {
            var parts = new List<string>();
            foreach (CacheIndex entry in Caching.index)
                parts.Add(entry.name + ":" + entry.expires);
            return string.Join(" ", parts.ToArray());
        }
    }
}
