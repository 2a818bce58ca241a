#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/MonoManager.h"

#include <mutex>
#include <new>

namespace
{
std::atomic<ScriptSerializationInfoFree> g_FreeSerializationInfo{nullptr};
} // namespace

void SetScriptSerializationInfoFree(ScriptSerializationInfoFree function)
{
    g_FreeSerializationInfo.store(function);
}

MonoScriptCache* AllocateMonoScriptCache(MonoClass* klass, int32_t executionOrder)
{
    void* memory = MallocWithLabel(sizeof(MonoScriptCache), 16, kLabelScriptManager);
    auto* cache = new (memory) MonoScriptCache();
    cache->klass = klass;
    cache->classKey = ScriptCacheKeyForClass(klass);
    cache->executionOrder = executionOrder;
    return cache;
}

void DestroyMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    if (void* info = cache->serializationInfo.exchange(nullptr))
    {
        if (ScriptSerializationInfoFree release = g_FreeSerializationInfo.load())
            release(info);
    }
    cache->~MonoScriptCache();
    FreeWithLabel(cache, kLabelScriptManager);
}

void RetainMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
    {
        cache->refCount.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    std::lock_guard<std::mutex> lock(manager->GetScriptCacheMutex());
    cache->refCount.fetch_add(1, std::memory_order_acq_rel);
    manager->RegisterScriptCacheLocked(cache);
}

void ReleaseMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    bool destroy = false;
    {
        // Counts change under the registry's mutex, so a record found in the registry cannot lose its last
        // hold between the lookup and the retain.
        std::unique_lock<std::mutex> lock;
        if (manager != nullptr)
            lock = std::unique_lock<std::mutex>(manager->GetScriptCacheMutex());
        const int32_t before = cache->refCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1)
            destroy = true;
        else if (manager != nullptr)
            destroy = manager->ReleaseRegisteredScriptCacheLocked(cache);
        else
            destroy = before == 2 && cache->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    if (destroy)
        DestroyMonoScriptCache(cache);
}
