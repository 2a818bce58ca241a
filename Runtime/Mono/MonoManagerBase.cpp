#include "Runtime/Mono/MonoManagerBase.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include <algorithm>
#include <cstring>

#define g_Mono g_MonoFunctions

namespace
{
constexpr const char* kEngineAssembly = "VeltoEngine.dll";
constexpr const char* kEngineNamespaces[] = {
    "VeltoEngine",           "VeltoEngine.Audio", "VeltoEngine.Playables", "VeltoEngine.Playables.Audio",
    "VeltoEngine.V2D",       "VeltoEngine.AI",    "VeltoEngine.Profiling", "VeltoEngine.VR",
    "VeltoEngine.Rendering", "VeltoEngine.Video",
};
} // namespace

MonoManagerBase::MonoManagerBase(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

MonoManagerBase::~MonoManagerBase()
{
    // The records themselves belong to their holders.
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    m_ScriptCaches.clear();
}

MonoClass* FindEngineManagedClass(const char* name)
{
    for (const char* nameSpace : kEngineNamespaces)
    {
        if (MonoClass* klass = FindManagedClassInAssembly(kEngineAssembly, nameSpace, name))
            return klass;
    }
    return nullptr;
}

MonoClass* FindNearestEngineManagedClass(const TypeRecord* type, MonoClass* managedBase)
{
    for (; type != nullptr; type = type->base)
    {
        MonoClass* klass = FindEngineManagedClass(type->name);
        if (klass != nullptr && managedBase != nullptr && ManagedClassIsSubclassOf(klass, managedBase))
            return klass;
    }
    return nullptr;
}

void MonoManagerBase::RebuildEngineTypeClassTables()
{
    dynamic_array<const TypeRecord*> types(kLabelTempAlloc);
    FindAllDerivedTypes(Object::s_Type, types, 0);
    m_ClassesByTypeIndex.clear();
    m_ClassesByTypeIndex.resize(GetRuntimeTypeCount(), nullptr);
    m_TypesByClass.clear();
    MonoClass* managedObject = FindManagedClassInAssembly(kEngineAssembly, "VeltoEngine", "Object");
    // Each type's own managed class (when it derives from the managed Object), looked up once: the walks up the
    // base chains ask for the same ancestors over and over, and a lookup by name is not cheap.
    const uint32_t typeCount = GetRuntimeTypeCount();
    dynamic_array<MonoClass*> objectClasses(kLabelTempAlloc);
    objectClasses.resize(typeCount, nullptr);
    dynamic_array<uint8_t> lookedUp(kLabelTempAlloc);
    lookedUp.resize(typeCount, 0);
    auto objectClassOf = [&](const TypeRecord* type) -> MonoClass*
    {
        const uint32_t index = type->runtimeTypeIndex;
        if (index < typeCount && lookedUp[index] != 0)
            return objectClasses[index];
        MonoClass* own = FindEngineManagedClass(type->name);
        MonoClass* found =
            own != nullptr && managedObject != nullptr && ManagedClassIsSubclassOf(own, managedObject) ? own : nullptr;
        if (index < typeCount)
        {
            objectClasses[index] = found;
            lookedUp[index] = 1;
        }
        return found;
    };
    auto nearestObjectClass = [&](const TypeRecord* type) -> MonoClass*
    {
        for (; type != nullptr; type = type->base)
        {
            if (MonoClass* klass = objectClassOf(type))
                return klass;
        }
        return nullptr;
    };
    for (const TypeRecord* type : types)
    {
        MonoClass* own = objectClassOf(type);
        const bool ownIsObject = own != nullptr;
        MonoClass* klass = ownIsObject ? own : type == &Object::s_Type ? nullptr : nearestObjectClass(type->base);
        if (type->runtimeTypeIndex < m_ClassesByTypeIndex.size())
            m_ClassesByTypeIndex[type->runtimeTypeIndex] = klass;
        if (ownIsObject)
        {
            m_TypesByClass.push_back({own, type});
            g_Mono.mono_class_set_userdata(own, const_cast<TypeRecord*>(type));
        }
    }
    AddTypeForClass(FindEngineManagedClass("Collision"), &NonObjectTypes::Collision);
    AddTypeForClass(FindEngineManagedClass("Collision2D"), &NonObjectTypes::Collision2D);
    if (GetMonoManager() != nullptr)
    {
        const CorlibClasses& corlib = GetCorlibClasses();
        AddTypeForClass(corlib.boolean, &NonObjectTypes::Bool);
        AddTypeForClass(corlib.int32, &NonObjectTypes::Int);
        AddTypeForClass(corlib.single, &NonObjectTypes::Float);
    }
    std::stable_sort(m_TypesByClass.begin(), m_TypesByClass.end(),
                     [](const ManagedClassTypePair& a, const ManagedClassTypePair& b)
                     { return reinterpret_cast<uintptr_t>(a.klass) < reinterpret_cast<uintptr_t>(b.klass); });
    // The pair appended first stays for a class found more than once.
    auto end =
        std::unique(m_TypesByClass.begin(), m_TypesByClass.end(),
                    [](const ManagedClassTypePair& a, const ManagedClassTypePair& b) { return a.klass == b.klass; });
    m_TypesByClass.resize(uint32_t(end - m_TypesByClass.begin()));
}

const TypeRecord* MonoManagerBase::FindEngineTypeForClass(MonoClass* klass) const
{
    auto found = std::lower_bound(m_TypesByClass.begin(), m_TypesByClass.end(), reinterpret_cast<uintptr_t>(klass),
                                  [](const ManagedClassTypePair& pair, uintptr_t key)
                                  { return reinterpret_cast<uintptr_t>(pair.klass) < key; });
    return found != m_TypesByClass.end() && found->klass == klass ? found->type : nullptr;
}

void MonoManagerBase::AddTypeForClass(MonoClass* klass, const TypeRecord* type)
{
    if (klass != nullptr)
        m_TypesByClass.push_back({klass, type});
}

MonoScriptCache* MonoManagerBase::FindScriptCache(int32_t key) const
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void MonoManagerBase::RegisterScriptCache(MonoScriptCache* cache)
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    RegisterScriptCacheLocked(cache);
}

void MonoManagerBase::RegisterScriptCacheLocked(MonoScriptCache* cache)
{
    MonoScriptCache*& entry = m_ScriptCaches[cache->classKey];
    if (entry == nullptr)
        entry = cache;
}

void MonoManagerBase::ReleaseRegisteredScriptCache(MonoScriptCache* cache)
{
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
        destroy = ReleaseRegisteredScriptCacheLocked(cache);
    }
    if (destroy)
        DestroyMonoScriptCache(cache);
}

bool MonoManagerBase::ReleaseRegisteredScriptCacheLocked(MonoScriptCache* cache)
{
    // Only the registry's hold is left: for the entry's own record the entry goes and that hold is
    // given back; a record that lost the race for its entry has no registry to give it back.
    if (cache->GetRefCount() != 1)
        return false;
    auto found = m_ScriptCaches.find(cache->classKey);
    if (found != m_ScriptCaches.end() && found->second == cache)
        m_ScriptCaches.erase(found);
    cache->refCount.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

void MonoManagerBase::CollectScriptCaches(dynamic_array<MonoScriptCache*>& caches) const
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    caches.reserve(caches.size() + uint32_t(m_ScriptCaches.size()));
    for (const auto& entry : m_ScriptCaches)
        caches.push_back(entry.second);
}

void InitializeManagedSynchronizationContext()
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->veltoSynchronizationContext_InitializeSynchronizationContext.IsNull())
        return;
    MonoObject* exception = nullptr;
    ManagedMethodCall(cached->veltoSynchronizationContext_InitializeSynchronizationContext).Invoke(&exception);
}

bool IsCorlibDictionaryType(MonoClass* klass)
{
    return klass != nullptr && std::strcmp(g_Mono.mono_class_get_name(klass), "Dictionary`2") == 0 &&
           g_Mono.mono_class_get_image(klass) == g_Mono.mono_get_corlib();
}

const TypeRecord* GetTypeForManagedClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoManager* manager = GetMonoManager();
    if (cached != nullptr && manager != nullptr && cached->object != nullptr &&
        ManagedClassIsSubclassOfIgnoringInterfaces(klass, cached->object))
        return manager->FindEngineTypeForClass(klass);
    if (manager == nullptr)
        return nullptr;
    const CorlibClasses& corlib = manager->GetCorlibClasses();
    if (klass == corlib.int32)
        return &NonObjectTypes::Int;
    if (klass == corlib.boolean)
        return &NonObjectTypes::Bool;
    if (klass == corlib.single)
        return &NonObjectTypes::Float;
    // The registry has no type of double values.
    return nullptr;
}

const TypeRecord* GetTypeForReflectionType(MonoReflectionType* typeObject)
{
    return typeObject != nullptr ? GetTypeForManagedClass(ManagedClassFromReflectionType(typeObject)) : nullptr;
}

MonoClass* GetManagedClassForType(const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->IsDerivedFrom(Object::s_Type))
        return GetManagedClassForEngineType(*type);
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    const CorlibClasses& corlib = manager->GetCorlibClasses();
    if (type == &NonObjectTypes::Int)
        return corlib.int32;
    if (type == &NonObjectTypes::Bool)
        return corlib.boolean;
    if (type == &NonObjectTypes::Float)
        return corlib.single;
    return nullptr;
}

MonoReflectionType* GetReflectionTypeForType(const TypeRecord* type)
{
    MonoClass* klass = GetManagedClassForType(type);
    return klass != nullptr ? GetManagedTypeObject(klass) : nullptr;
}

MonoObject* CreateInstanceOfClass(MonoClass* klass)
{
    return klass != nullptr ? CreateManagedObject(klass) : nullptr;
}

EngineString MakeScriptAssemblyName(const char* language, const char* suffix)
{
    return FormatString("Assembly-%s%s.dll", language, suffix);
}

EngineString GetDefaultScriptAssemblyName()
{
    return MakeScriptAssemblyName("CSharp", "");
}

EngineString GetDefaultFirstPassScriptAssemblyName()
{
    return MakeScriptAssemblyName("CSharp", "-firstpass");
}
