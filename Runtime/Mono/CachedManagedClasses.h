#pragma once

// The engine assembly's classes and methods that native code needs, looked up by name once per domain
// load and read everywhere as fields: a reader tests its entry for null and never looks the name up
// again. The record follows the script domain: it is released before an unload and built again after
// the next load, so no handle of an old domain survives.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

struct CachedManagedClasses
{
#define CACHED_MANAGED_CLASS(field, nameSpace, className, silent) MonoClass* field;
#define CACHED_MANAGED_METHOD(field, nameSpace, className, methodName, silent) ManagedMethodRef field;
#include "Runtime/Mono/CachedManagedClassList.h"
#undef CACHED_MANAGED_CLASS
#undef CACHED_MANAGED_METHOD
};
static_assert(sizeof(CachedManagedClasses) == 104 * 4 + 49 * 8, "104 class entries and 49 method entries");

// The current record; the first call builds it and registers the rebuild and release with the domain
// callbacks. Safe on any attached thread: the first build happens once. Null without a script manager.
const CachedManagedClasses* GetCachedManagedClasses();
// The current record without building one.
const CachedManagedClasses* GetCurrentCachedManagedClasses();
// A new record made current: every entry looked up in "VeltoEngine.dll"; a miss of a logged entry
// writes "Unable to find type [%s]%s.%s" or "Unable to find method %s in [%s]%s.%s".
void BuildCachedManagedClasses();
// Frees the current record and clears the pointer.
void ReleaseCachedManagedClasses();

// The entries' names and lookup kinds, in record order, for tables and tests.
struct CachedManagedEntryInfo
{
    const char* nameSpace;
    const char* className;
    // Null for a class entry.
    const char* methodName;
    bool silent;
};
constexpr uint32_t kCachedManagedEntryCount = 153;
const CachedManagedEntryInfo* GetCachedManagedEntries();
// A method entry by its name relative to the VeltoEngine namespace ("RectTransform.SendReapplyDrivenProperties");
// the null reference for a name that is no method entry.
ManagedMethodRef FindCachedManagedMethod(const CachedManagedClasses& record, const char* entryName);
