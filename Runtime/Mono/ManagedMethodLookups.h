#pragma once

// Method lookups through class hierarchies, built on FindManagedMethod, and the service object whose
// queries the engine assembly's AttributeHelperEngine answers. Main thread and attached threads.

#include "Runtime/Mono/ManagedClassAccess.h"

#include <cstdint>

// FindManagedMethod with any parameter count; when that finds nothing (or only a method whose
// signature cannot be loaded) and the flags allow base classes, the parent class is asked in turn.
ManagedMethodRef FindMethodInClassOrParents(MonoClass* klass, const char* name, int32_t flags);
// The class through FindManagedClassInAssembly, then its method of that name (any count, base classes).
ManagedMethodRef FindMethodInAssemblyClass(const char* assemblyName, const char* nameSpace, const char* className,
                                           const char* methodName);
// The class alone, then each parent; the stop class and its bases are searched only when the search
// starts at the stop class itself.
ManagedMethodRef FindManagedMethodInHierarchy(const char* name, MonoClass* klass, MonoClass* stopClass);
// Skips generic definitions and their instantiations upwards, never past the stop class.
MonoClass* FirstOrdinaryClass(MonoClass* klass, MonoClass* stopClass);

// One per engine, between the engine's initialisation and clean-up. The queries ignore the object; an
// exception of the managed query is logged and gives the empty answer.
class ManagedAttributeManager
{
public:
    MonoClass* GetParentClassDisallowingMultipleInclusion(MonoClass* scriptClass);
    MonoArray* GetRequiredComponentTypes(MonoClass* scriptClass);
    int32_t GetDefaultExecutionOrderForClass(MonoClass* scriptClass);
};

void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
// Null before creation and after clean-up.
ManagedAttributeManager* GetManagedAttributeManager();
