#pragma once

// The 86 core classes that RegisterAllCoreClasses registers, one row each in their fixed order: the
// registration data the object model relies on (name, persistent type id, base, flags, namespace, the
// unused-asset attribute, the ClassFlagQuery answer) and a slot for the class's registration function.
//
// Each library that implements core classes installs their functions from its set-up function
// (explicit calls: static libraries drop self-registering objects). A row whose slot is empty registers
// its own record from the row, without factory, hooks or size, so that persistent ids, runtime type
// indices and message tables are complete before every class exists; Produce gives null for such a
// class. A function whose registered record differs from its row is reported by class name.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

using CoreClassRegistrationFunction = void (*)();

struct CoreClassRow
{
    const char* name;
    int32_t persistentTypeID;
    // "Object" or the name of another row.
    const char* baseName;
    uint8_t isAbstract;
    uint8_t isSealed;
    const char* nameSpace;
    // Carries the attribute that makes the unused-asset scan mark objects without following them.
    uint8_t hasNoReferenceScanAttribute;
    // What the class's Object::ClassFlagQuery answers.
    uint8_t classFlagQuery;
};

constexpr uint32_t kCoreClassCount = 86;

// The attribute type of the unused-asset scan; never registered under a name. Each class that
// carries it has its own (empty) instance.
struct NoReferenceScanAttribute
{
    static TypeRecord s_Type;
};

// The rows, in registration order.
const CoreClassRow* GetCoreClassRows();
// Null for a name without a row.
const CoreClassRow* FindCoreClassRow(const char* name);

// Installs a class's registration function and the record that it fills into the class's row;
// logs an error and returns false for a name without a row. Null uninstalls (the row registers
// itself again). Must happen before RegisterAllCoreClasses.
bool InstallCoreClassRegistration(const char* name, TypeRecord* type, CoreClassRegistrationFunction function);
// The record of a row: the installed class's record, else the row's own. Null for an unknown name.
TypeRecord* GetCoreClassType(const char* name);
// A registration prefilled from one of the table's rows (base resolved, the attribute when the row carries one,
// record = GetCoreClassType); a class's function adds its factory, size and hooks and registers it.
TypeRegistration MakeCoreClassRegistration(const CoreClassRow& row);
// The names of the rows that no library has filled, in row order.
void GetCoreClassesWithoutImplementation(dynamic_array<const char*>& names);

// The registration of the module classes; installed by start-up, called last by
// RegisterAllCoreClasses. The function itself does its work only once.
void SetModuleClassRegistration(void (*registerAll)());

// The non-object types, the 86 rows in order, then the module registration. Runs once per registry:
// a second run would report every id as a conflict.
void RegisterAllCoreClasses();
