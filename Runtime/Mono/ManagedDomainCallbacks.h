#pragma once

// Modules that keep managed classes in tables of their own register a pair of functions once: the
// first rebuilds the tables after each domain load, the second drops them before an unload. Also the
// lookups by assembly, namespace and name those functions use, and the core-library record.

#include "Runtime/Mono/CorlibClasses.h"
#include "Runtime/Mono/ManagedClassAccess.h"

using ManagedDomainCallback = void (*)();

// Both functions are required. When either list is full the pair is refused whole, with one
// "Callback registration failed. Increase kMaxCallback.".
void RegisterManagedDomainCallbacks(ManagedDomainCallback afterLoad, ManagedDomainCallback beforeUnload);
// The after-load list (an entry appended while it runs runs in the same pass), then the record.
void RunManagedDomainLoadCallbacks(CorlibClasses& classes);
// The before-unload list, then every word of the record null.
void RunManagedDomainUnloadCallbacks(CorlibClasses& classes);
// A number that changes with every domain load and unload: what a memo of the domain's classes,
// vtables or type objects was made under.
uint32_t GetManagedDomainGeneration();
// Fields 2 to 36; a missing class or method is logged and left null.
void LoadCorlibClasses(CorlibClasses& classes);
// The script manager's record and List`1 layout; the manager must exist.
CorlibClasses& GetCorlibClasses();
const CorlibListLayout& GetCorlibListLayout();
// List`1's offsets looked up by field name.
CorlibListLayout LookUpCorlibListLayout();

// A class name with '/' walks nested classes ("Outer/Inner"; a trailing '/' is ignored, an empty part
// elsewhere finds nothing). Null when missing; the OrLog forms log the miss.
MonoClass* FindManagedClass(const char* assemblyName, const char* nameSpace, const char* className);
MonoClass* FindManagedClassOrLog(const char* assemblyName, const char* nameSpace, const char* className);
// The method of that name with any parameter count in the class or its base classes.
ManagedMethodRef GetManagedMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName);
ManagedMethodRef GetManagedMethodOrLog(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName);
// The class among the assemblies the script manager has loaded.
MonoClass* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className);
