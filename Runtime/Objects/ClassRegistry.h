#pragma once

// The registry of engine classes: by persistent type id (the number stored in files), by name, and by
// runtime type index. Classes register on the main thread at start-up; BuildRuntimeTypeIndices then
// numbers them depth first, siblings in strcmp order of their names, so that every subtree is one
// contiguous index range. From then on the registered tables are read without locking from any
// thread. Ids that no class registered get "[UNREGISTERED]" records on demand, from any thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

constexpr uint32_t kMaxRuntimeTypes = 1024;

struct RuntimeTypeArray
{
    uint32_t count;
    TypeRecord* types[kMaxRuntimeTypes];
};

class ClassRegistry
{
public:
    // Copies the registration into its record and enters the record in the id and name tables; a
    // persistent type id registered before is reported and the later class wins.
    static void RegisterType(const TypeRegistration& registration);
    // A type that is not an engine object class (message parameter types): a root with size 0.
    static void RegisterNonObjectType(int32_t persistentTypeID, TypeRecord* type, const char* name,
                                      const char* nameSpace);
    // Logs the conflict when the id is taken; true when it was.
    static bool CheckPersistentIdConflict(int32_t persistentTypeID, const char* name);
    // Once, after every class has registered. More classes than the index table holds, or a class
    // whose base never registered, cannot be numbered: that is a fatal error naming the class.
    static void BuildRuntimeTypeIndices();

    // The hooks, by persistent type id: ascending for the first two, descending for the clean-up.
    static void InitializeAllClasses();
    static void PostInitializeAllClasses();
    static void CleanupAllClasses();
};

void CreateClassRegistry();
// Frees the tables and the unregistered records; the registered records keep what was copied in.
void DestroyClassRegistry();

const TypeRecord* FindTypeByPersistentId(int32_t persistentTypeID);
// Never null: the same "[UNREGISTERED]" record for an id on every call, from any thread.
const TypeRecord* FindOrCreateUnregisteredType(int32_t persistentTypeID);
const TypeRecord* FindTypeByPersistentIdOrUnregistered(int32_t persistentTypeID);
// Only the flag value 1 selects the case-insensitive form, which scans the whole table.
const TypeRecord* FindTypeByName(const char* name, int32_t caseInsensitive = 0);
// Appends the type and its descendants in index order, the type first; skipAbstract 1 leaves out
// abstract classes.
void FindAllDerivedTypes(const TypeRecord& type, dynamic_array<const TypeRecord*>& result, int32_t skipAbstract);

const RuntimeTypeArray& GetRuntimeTypeArray();
inline uint32_t GetRuntimeTypeCount()
{
    return GetRuntimeTypeArray().count;
}
// Null for an index at or beyond the count.
inline const TypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index)
{
    const RuntimeTypeArray& array = GetRuntimeTypeArray();
    return index < array.count ? array.types[index] : nullptr;
}
