#include "Runtime/Mono/CachedManagedClasses.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoManager.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace
{
constexpr const char* kEngineAssembly = "VeltoEngine.dll";

const CachedManagedEntryInfo kEntries[] = {
#define CACHED_MANAGED_CLASS(field, nameSpace, className, silent) {nameSpace, className, nullptr, silent},
#define CACHED_MANAGED_METHOD(field, nameSpace, className, methodName, silent)                                         \
    {nameSpace, className, methodName, silent},
#include "Runtime/Mono/CachedManagedClassList.h"
#undef CACHED_MANAGED_CLASS
#undef CACHED_MANAGED_METHOD
};
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kCachedManagedEntryCount, "one row per entry");

// Loading threads reach the record too (through the native-pointer store): the pointer is published
// with release order, and the first build with its callback registration happens once under the mutex.
std::atomic<CachedManagedClasses*> g_Current{nullptr};
std::mutex g_BuildMutex;
bool g_CallbacksRegistered = false;
thread_local CachedManagedClasses* t_Building = nullptr;

// The exception text reads these two; published with each record.
void PublishStackTraceUtility(const CachedManagedClasses* record)
{
    StackTraceUtilityMethods methods;
    if (record != nullptr)
    {
        methods.extractStringFromExceptionInternal =
            record->stackTraceUtility_ExtractStringFromExceptionInternal.method;
        methods.postprocessStacktrace = record->stackTraceUtility_PostprocessStacktrace.method;
    }
    SetStackTraceUtilityMethods(methods);
}
} // namespace

const CachedManagedEntryInfo* GetCachedManagedEntries()
{
    return kEntries;
}

ManagedMethodRef FindCachedManagedMethod(const CachedManagedClasses& record, const char* entryName)
{
    if (entryName == nullptr)
        return {};
    // Class entries take one word of the record, method entries two.
    const auto* words = reinterpret_cast<const uint8_t*>(&record);
    uint32_t offset = 0;
    for (const CachedManagedEntryInfo& entry : kEntries)
    {
        if (entry.methodName == nullptr)
        {
            offset += sizeof(MonoClass*);
            continue;
        }
        // The namespace below VeltoEngine, then the class and the method, joined by '.'.
        const char* suffix = entry.nameSpace + std::strlen("VeltoEngine");
        if (*suffix == '.')
            ++suffix;
        char name[256];
        std::snprintf(name, sizeof(name), "%s%s%s.%s", suffix, *suffix != '\0' ? "." : "", entry.className,
                      entry.methodName);
        if (std::strcmp(name, entryName) == 0)
        {
            ManagedMethodRef method;
            std::memcpy(&method, words + offset, sizeof(method));
            return method;
        }
        offset += sizeof(ManagedMethodRef);
    }
    return {};
}

namespace
{
void BuildLocked()
{
    void* memory = MallocWithLabel(sizeof(CachedManagedClasses), 16, kLabelScriptManager);
    auto* record = new (memory) CachedManagedClasses{};
    // A lookup that logs can reach code that reads the record: on this thread it sees the record being
    // built; other threads see it only once it is complete.
    t_Building = record;
#define CACHED_MANAGED_CLASS(field, nameSpace, className, silent)                                                      \
    record->field = (silent) ? FindManagedClass(kEngineAssembly, nameSpace, className)                                 \
                             : FindManagedClassOrLog(kEngineAssembly, nameSpace, className);
#define CACHED_MANAGED_METHOD(field, nameSpace, className, methodName, silent)                                         \
    record->field = (silent) ? GetManagedMethod(kEngineAssembly, nameSpace, className, methodName)                     \
                             : GetManagedMethodOrLog(kEngineAssembly, nameSpace, className, methodName);
#include "Runtime/Mono/CachedManagedClassList.h"
#undef CACHED_MANAGED_CLASS
#undef CACHED_MANAGED_METHOD
    t_Building = nullptr;
    CachedManagedClasses* previous = g_Current.exchange(record, std::memory_order_acq_rel);
    if (previous != nullptr)
        FreeWithLabel(previous, kLabelScriptManager);
    PublishStackTraceUtility(record);
}
} // namespace

// The domain callbacks build and release on the main thread while loading threads may ask for the
// record: every change of the pointer happens under the build mutex.
void BuildCachedManagedClasses()
{
    std::lock_guard<std::mutex> lock(g_BuildMutex);
    BuildLocked();
}

void ReleaseCachedManagedClasses()
{
    std::lock_guard<std::mutex> lock(g_BuildMutex);
    // Method addresses of the old domain may come back for other methods.
    ClearMethodSignatureCache();
    CachedManagedClasses* record = g_Current.exchange(nullptr, std::memory_order_acq_rel);
    PublishStackTraceUtility(nullptr);
    if (record != nullptr)
        FreeWithLabel(record, kLabelScriptManager);
}

const CachedManagedClasses* GetCurrentCachedManagedClasses()
{
    if (t_Building != nullptr)
        return t_Building;
    return g_Current.load(std::memory_order_acquire);
}

const CachedManagedClasses* GetCachedManagedClasses()
{
    if (CachedManagedClasses* record = g_Current.load(std::memory_order_acquire))
        return record;
    if (t_Building != nullptr)
        return t_Building;
    // The lookups search the manager's assemblies; without one there is nothing to build from.
    // Before the engine assembly is loaded every logged entry would miss and the empty record would stay
    // until the next domain load.
    if (GetMonoManager() == nullptr || GetManagedEngineImage() == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_BuildMutex);
    if (CachedManagedClasses* record = g_Current.load(std::memory_order_acquire))
        return record;
    BuildLocked();
    if (!g_CallbacksRegistered)
    {
        g_CallbacksRegistered = true;
        RegisterManagedDomainCallbacks(&BuildCachedManagedClasses, &ReleaseCachedManagedClasses);
    }
    return g_Current.load(std::memory_order_acquire);
}
