#pragma once

// Checks of script class kinds with their user-facing texts, and the lists of script assets (sorted sets
// of instance ids, such as the script manager's m_Scripts): lookups by class or full class name and
// their upkeep. Ids of 0 or of objects that no longer exist are skipped everywhere. Main thread, apart
// from InstanceIDToManagedObjectForTransfer with the loading flag.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

class MonoScript;
class Object;

using ScriptList = MonoManager::ScriptList;

// The script asset of the id (the live object, else loaded), or null.
MonoScript* ResolveMonoScript(InstanceID id);

// 0, 1 and 2.
bool IsValidScriptType(int32_t scriptType);
// The warning for an unusable kind ("Unknown" stands in for an empty class name); empty for others.
EngineString GetScriptTypeErrorMessage(int32_t scriptType, const EngineString& className);

// The first script of the list, in stored order, whose managed class is the class.
MonoScript* FindMonoScriptForClass(const ScriptList& list, MonoClass* klass);
// The name splits at its last dot into namespace and class; without a dot any namespace matches.
MonoScript* FindMonoScriptByFullName(const ScriptList& list, const EngineString& fullName);
// Ascending, without duplicates; null stands for id 0.
void InsertScriptSorted(ScriptList& list, const Object* script);
// Drops the ids that do not resolve, then sorts ascending.
void PurgeAndSortScriptList(ScriptList& list);
void ResolveScriptList(const ScriptList& list, dynamic_array<MonoScript*>& scripts);

// The managed object of the id for the managed serialization. With kSerializeLoadImmediately the form is
// safe off the main thread: the instance map under the object lock, then the object store.
MonoObject* InstanceIDToManagedObjectForTransfer(int32_t instanceID, uint32_t transferFlags);
MonoObject* InstanceIDToManagedObjectForTransfer(int32_t instanceID, void*, void*, uint32_t transferFlags);
