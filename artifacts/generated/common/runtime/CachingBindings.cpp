// VeltoEngine.Caching and VeltoEngine.Cache: the download cache's registry, one cache by id, the figures of
// the current cache for writing and the cached versions of bundles. The registry is made on first use.

#include "Runtime/Loading/Cache/CacheRegistry.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The managed CacheIndex: the folder name, the low 32 bits of its bytes used and its expiration time.
struct ManagedCacheIndex
{
    MonoString* name;
    int32_t bytesUsed;
    int32_t expires;
};
static_assert(sizeof(ManagedCacheIndex) == 12, "CacheIndex is a string reference and two 32-bit numbers");

CacheFolder& RequireCache(int32_t handle)
{
    CacheFolder* cache = GetCacheRegistry().FindCache(handle);
    if (cache == nullptr)
        RaiseInvalidOperationException("Cache is invalid.");
    return *cache;
}

CacheFolder& CurrentCache()
{
    return *GetCacheRegistry().GetCurrentCacheForWriting();
}

// What the quota still allows; 0 at or above it (also for a negative quota a script set).
int64_t FreeQuota(CacheFolder& cache)
{
    const int64_t used = cache.GetSpaceUsed();
    const int64_t maximum = cache.GetMaximumSpace();
    return maximum > used ? maximum - used : 0;
}

int32_t Low32Bits(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

ManagedCacheHandle HandleOf(const CacheFolder* cache)
{
    return ManagedCacheHandle{cache != nullptr ? cache->GetId() : -1};
}

EngineString RequireBundleName(MonoString* name)
{
    EngineString text = ToEngineString(name);
    if (text.empty())
        RaiseArgumentException("Input AssetBundle name cannot be null or empty.");
    return text;
}

// A class of the cached record; null without a script manager or when the engine assembly lacks it.
MonoClass* CachedHash128Class()
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    return classes != nullptr ? classes->hash128 : nullptr;
}

MonoClass* CachedCacheIndexClass()
{
    const CachedManagedClasses* classes = GetCachedManagedClasses();
    return classes != nullptr ? classes->cacheIndex : nullptr;
}

std::vector<Hash128> CachedVersionsOf(MonoString* name)
{
    std::vector<Hash128> hashes;
    GetCacheRegistry().GetCachedVersions(ToEngineString(name), hashes);
    return hashes;
}

// One cache, by id.

ManagedBool Cache_IsValidInternal(int32_t handle)
{
    return ToManagedBool(GetCacheRegistry().FindCache(handle) != nullptr);
}

ManagedBool Cache_IsReadonlyInternal(int32_t handle)
{
    return ToManagedBool(RequireCache(handle).IsReadOnly());
}

MonoString* Cache_GetPathInternal(int32_t handle)
{
    return ToManagedString(RequireCache(handle).GetPath());
}

int32_t Cache_GetIndexInternal(int32_t handle)
{
    return GetCacheRegistry().IndexOfCache(handle);
}

int64_t Cache_GetSpaceFreeInternal(int32_t handle)
{
    return FreeQuota(RequireCache(handle));
}

int64_t Cache_GetMaximumDiskSpaceAvailableInternal(int32_t handle)
{
    return RequireCache(handle).GetMaximumSpace();
}

void Cache_SetMaximumDiskSpaceAvailableInternal(int32_t handle, int64_t value)
{
    RequireCache(handle).SetMaximumSpace(value);
}

int64_t Cache_GetCachingDiskSpaceUsedInternal(int32_t handle)
{
    return RequireCache(handle).GetSpaceUsed();
}

int32_t Cache_GetExpirationDelay(int32_t handle)
{
    return RequireCache(handle).GetExpirationDelay();
}

void Cache_SetExpirationDelay(int32_t handle, int32_t value)
{
    RequireCache(handle).SetExpirationDelay(value);
}

ManagedBool Cache_IsReadyInternal(int32_t handle)
{
    return ToManagedBool(RequireCache(handle).IsReady());
}

ManagedBool Cache_ClearCacheInternal(int32_t handle)
{
    return ToManagedBool(RequireCache(handle).ClearCache());
}

// The registry and the current cache for writing.

ManagedBool Caching_ClearCache()
{
    return ToManagedBool(GetCacheRegistry().ClearAllCaches());
}

int32_t Caching_GetVersionFromCache(MonoString*)
{
    return -1;
}

ManagedBool Caching_INTERNAL_CALL_ClearCachedVersion(MonoString* assetBundleName, Hash128* hash)
{
    EngineString name = RequireBundleName(assetBundleName);
    return ToManagedBool(GetCacheRegistry().ClearCachedVersion(name, *hash));
}

ManagedBool Caching_INTERNAL_CALL_ClearOtherCachedVersions(MonoString* assetBundleName, Hash128* hash)
{
    EngineString name = RequireBundleName(assetBundleName);
    return ToManagedBool(GetCacheRegistry().ClearCachedVersions(name, *hash, true));
}

ManagedBool Caching_ClearAllCachedVersions(MonoString* assetBundleName)
{
    EngineString name = RequireBundleName(assetBundleName);
    return ToManagedBool(GetCacheRegistry().ClearCachedVersions(name, Hash128(), false));
}

MonoArray* Caching_GetCachedVersions(MonoString* assetBundleName)
{
    const std::vector<Hash128> hashes = CachedVersionsOf(assetBundleName);
    MonoClass* hashClass = CachedHash128Class();
    if (hashClass == nullptr)
        return nullptr;
    MonoArray* array = CreateManagedArray(hashClass, int32_t(sizeof(Hash128)), uint32_t(hashes.size()));
    if (array != nullptr && !hashes.empty())
        std::memcpy(ManagedArrayFirstElementAddress(array), hashes.data(), hashes.size() * sizeof(Hash128));
    return array;
}

void Caching_GetCachedVersionsInternal(MonoString* assetBundleName, MonoObject* outCachedVersions)
{
    const std::vector<Hash128> hashes = CachedVersionsOf(assetBundleName);
    FillManagedValueList(outCachedVersions, CachedHash128Class(), hashes.data(), sizeof(Hash128),
                         uint32_t(hashes.size()));
}

ManagedBool Caching_INTERNAL_CALL_IsVersionCached(MonoString* url, MonoString* assetBundleName, Hash128* hash)
{
    return ToManagedBool(
        GetCacheRegistry().IsVersionCached(ToEngineString(url), ToEngineString(assetBundleName), *hash));
}

ManagedBool Caching_INTERNAL_CALL_MarkAsUsed(MonoString* url, MonoString* assetBundleName, Hash128* hash)
{
    return ToManagedBool(GetCacheRegistry().MarkAsUsed(ToEngineString(url), ToEngineString(assetBundleName), *hash));
}

MonoArray* Caching_get_index()
{
    const std::vector<CacheFolder*>& listing = GetCacheRegistry().GetCacheFolderListing();
    MonoClass* indexClass = CachedCacheIndexClass();
    if (indexClass == nullptr)
        return nullptr;
    MonoArray* array = CreateManagedArray(indexClass, int32_t(sizeof(ManagedCacheIndex)), uint32_t(listing.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < listing.size(); ++i)
    {
        CacheFolder& cache = *listing[i];
        // Times are kept in 64 bits; the managed field has 32, so a later time reads as the latest it can hold.
        const int64_t expires = cache.GetExpirationTime();
        ManagedCacheIndex record{ToManagedString(cache.GetName()), Low32Bits(cache.GetSpaceUsed()),
                                 int32_t(std::min<int64_t>(std::max<int64_t>(expires, INT32_MIN), INT32_MAX))};
        std::memcpy(ManagedArrayElementAddress(array, int32_t(i), int32_t(sizeof(ManagedCacheIndex))), &record,
                    sizeof(record));
    }
    return array;
}

int64_t Caching_get_spaceFree()
{
    return FreeQuota(CurrentCache());
}

int64_t Caching_get_maximumAvailableDiskSpace()
{
    return CurrentCache().GetMaximumSpace();
}

void Caching_set_maximumAvailableDiskSpace(int64_t value)
{
    CurrentCache().SetMaximumSpace(value);
}

int64_t Caching_get_spaceOccupied()
{
    return CurrentCache().GetSpaceUsed();
}

int32_t Caching_get_spaceAvailable()
{
    return Low32Bits(FreeQuota(CurrentCache()));
}

int32_t Caching_get_spaceUsed()
{
    return Low32Bits(CurrentCache().GetSpaceUsed());
}

int32_t Caching_get_expirationDelay()
{
    return CurrentCache().GetExpirationDelay();
}

void Caching_set_expirationDelay(int32_t value)
{
    CurrentCache().SetExpirationDelay(value);
}

ManagedBool Caching_get_compressionEnabled()
{
    return ToManagedBool(GetCacheRegistry().GetCompressionEnabled());
}

void Caching_set_compressionEnabled(ManagedBool value)
{
    GetCacheRegistry().SetCompressionEnabled(FromManagedBool(value));
}

ManagedBool Caching_get_ready()
{
    return ToManagedBool(GetCacheRegistry().IsReady());
}

// The list of caches.

void Caching_INTERNAL_CALL_AddCache_Internal(MonoString* cachePath, ManagedBool isReadonly, ManagedCacheHandle* value)
{
    value->handle = GetCacheRegistry().AddCache(ToEngineString(cachePath), FromManagedBool(isReadonly));
}

void Caching_INTERNAL_CALL_GetCacheAt(int32_t cacheIndex, ManagedCacheHandle* value)
{
    CacheFolder* cache = GetCacheRegistry().GetCacheAt(cacheIndex);
    if (cache == nullptr)
        RaiseIndexOutOfRangeException("Invalid input cache index %d", cacheIndex);
    *value = HandleOf(cache);
}

void Caching_INTERNAL_CALL_GetCacheByPath(MonoString* cachePath, ManagedCacheHandle* value)
{
    EngineString path = ToEngineString(cachePath);
    if (path.empty())
        RaiseArgumentException("Invalid empty input cache path.");
    *value = HandleOf(GetCacheRegistry().GetCacheByPath(path));
}

ManagedBool Caching_INTERNAL_CALL_RemoveCache(ManagedCacheHandle* cache)
{
    CacheRegistry& registry = GetCacheRegistry();
    const int32_t position = registry.IndexOfCache(cache->handle);
    if (position < 0)
        RaiseInvalidOperationException("Cache is invalid.");
    return ToManagedBool(registry.RemoveCache(position));
}

void MoveCache(ManagedCacheHandle* src, ManagedCacheHandle* dst, bool after)
{
    CacheRegistry& registry = GetCacheRegistry();
    CacheFolder* source = registry.FindCache(src->handle);
    if (source == nullptr)
        RaiseArgumentException("Cache src is invalid.");
    CacheFolder* destination = registry.FindCache(dst->handle);
    if (destination == nullptr)
        RaiseArgumentException("Cache dst is invalid.");
    if (after)
        registry.MoveCacheAfter(source, destination);
    else
        registry.MoveCacheBefore(source, destination);
}

void Caching_INTERNAL_CALL_MoveCacheBefore(ManagedCacheHandle* src, ManagedCacheHandle* dst)
{
    MoveCache(src, dst, false);
}

void Caching_INTERNAL_CALL_MoveCacheAfter(ManagedCacheHandle* src, ManagedCacheHandle* dst)
{
    MoveCache(src, dst, true);
}

int32_t Caching_get_cacheCount()
{
    return GetCacheRegistry().GetCacheCount();
}

void Caching_INTERNAL_get_defaultCache(ManagedCacheHandle* value)
{
    *value = HandleOf(GetCacheRegistry().GetDefaultCache());
}

void Caching_INTERNAL_get_currentCacheForWriting(ManagedCacheHandle* value)
{
    *value = HandleOf(GetCacheRegistry().GetCurrentCacheForWriting());
}

void Caching_INTERNAL_set_currentCacheForWriting(ManagedCacheHandle* value)
{
    CacheFolder& cache = RequireCache(value->handle);
    if (!GetCacheRegistry().SetCurrentCacheForWriting(&cache))
        RaiseInvalidOperationException("The input cache '%s' is readonly.", cache.GetPath().c_str());
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterCachingBindings, VELTO_CACHING_BINDINGS)
