#pragma once

// The part of the script manager that connects engine types and managed classes: the managed class of
// every engine type (by runtime type index), the engine type of the engine assembly's classes (sorted by
// class address), the engine type in each such class's user data, and the registry of script class
// records. The tables are rebuilt on the main thread after each assembly load and read there without a
// lock; the registry has its own mutex, since script assets take records on the loading thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"

#include <functional>
#include <map>
#include <mutex>

struct TypeRecord;

struct ManagedClassTypePair
{
    MonoClass* klass;
    const TypeRecord* type;
};
static_assert(sizeof(ManagedClassTypePair) == 8, "a pair of the class table is two words");

class MonoManagerBase : public GlobalGameManager
{
public:
    MonoManagerBase(MemoryLabel label, CreationMode mode);
    ~MonoManagerBase() override;

    // Every engine type derived from Object gets its own class or its nearest base's; the classes found
    // under their own name get a pair and the type in their user data, and so do Collision, Collision2D
    // and corlib's Boolean, Int32 and Single for the non-object types.
    void RebuildEngineTypeClassTables();

    // Null for an index outside the table (a type registered after the rebuild, or no rebuild yet).
    MonoClass* GetClassForTypeIndex(uint32_t index) const
    {
        return index < m_ClassesByTypeIndex.size() ? m_ClassesByTypeIndex[index] : nullptr;
    }
    const dynamic_array<MonoClass*>& GetClassesByTypeIndex() const { return m_ClassesByTypeIndex; }
    const dynamic_array<ManagedClassTypePair>& GetTypesByClass() const { return m_TypesByClass; }
    // Exactly that class, by binary search.
    const TypeRecord* FindEngineTypeForClass(MonoClass* klass) const;
    // Appends unless the class is null; the table is unsorted until the next rebuild.
    void AddTypeForClass(MonoClass* klass, const TypeRecord* type);

    MonoScriptCache* FindScriptCache(int32_t key) const;
    // Fills an absent or empty entry; an entry that holds a record stays.
    void RegisterScriptCache(MonoScriptCache* cache);
    // The registry's side of a release that left the record with more than one hold before: when the
    // record is the entry's and only the registry's hold is left, the entry is erased and the record
    // destroyed; a record that is not the entry's is destroyed when only its initial hold is left.
    void ReleaseRegisteredScriptCache(MonoScriptCache* cache);
    // Every registered record in key order, the array grown first.
    void CollectScriptCaches(dynamic_array<MonoScriptCache*>& caches) const;
    // The registry's mutex: retains and releases change counts under it, with these two forms.
    std::mutex& GetScriptCacheMutex() const { return m_ScriptCacheMutex; }
    void RegisterScriptCacheLocked(MonoScriptCache* cache);
    // True when the caller is to destroy the record (its count then reads 0).
    bool ReleaseRegisteredScriptCacheLocked(MonoScriptCache* cache);

protected:
    // Forgets every engine type's class (the derived manager's class-cache reset).
    void ClearClassesByTypeIndex() { m_ClassesByTypeIndex.clear(); }

private:
    using ScriptCacheMap =
        std::map<int32_t, MonoScriptCache*, std::less<int32_t>,
                 LabelledStlAllocator<std::pair<const int32_t, MonoScriptCache*>, kLabelScriptManager>>;

    dynamic_array<MonoClass*> m_ClassesByTypeIndex{kLabelScriptManager};
    ScriptCacheMap m_ScriptCaches;
    dynamic_array<ManagedClassTypePair> m_TypesByClass{kLabelScriptManager};
    mutable std::mutex m_ScriptCacheMutex;
};

// The class of an engine class name in the engine assembly, trying the engine's namespaces in order.
MonoClass* FindEngineManagedClass(const char* name);
// The type or its nearest base type (up to Object) whose class of its own name derives from the class.
MonoClass* FindNearestEngineManagedClass(const TypeRecord* type, MonoClass* managedBase);
// The managed synchronisation context, set up by the engine assembly; exceptions are logged.
void InitializeManagedSynchronizationContext();
// "Dictionary`2" of the core library only.
bool IsCorlibDictionaryType(MonoClass* klass);

// Conversions that also cover the non-object types (int, bool, float, double).
const TypeRecord* GetTypeForManagedClass(MonoClass* klass);
const TypeRecord* GetTypeForReflectionType(MonoReflectionType* typeObject);
MonoClass* GetManagedClassForType(const TypeRecord* type);
MonoReflectionType* GetReflectionTypeForType(const TypeRecord* type);
// A new object of the class without constructor; null for null.
MonoObject* CreateInstanceOfClass(MonoClass* klass);

// "Assembly-" + language + suffix + ".dll".
EngineString MakeScriptAssemblyName(const char* language, const char* suffix);
EngineString GetDefaultScriptAssemblyName();
EngineString GetDefaultFirstPassScriptAssemblyName();
