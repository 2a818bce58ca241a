#pragma once

// Engine messages and calls by name into scripts: the dispatch handler of script behaviours, number
// conversion for one-argument calls, and the process-wide cache of methods looked up by name. The
// behaviour-side operations are MonoBehaviour members (ScriptMessages.cpp). Main thread only.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// Registers HandleMessage and WillHandleMessage for MonoBehaviour and its subclasses; the class's
// initialise hook calls it.
void RegisterScriptMessageHandler();

// The boxed value converted to the primitive type code (int, float, double among each other, truncating
// toward zero); the value itself for its own code; null for any other pair and for a float that has no
// int value (NaN, infinities, out of range).
MonoObject* ConvertBoxedNumber(MonoObject* value, int32_t typeCode);

// The class's instance method of that name (in its bases too), cached by class and XXH32 of the name;
// misses are cached as null references. Emptied after every reload of the script assemblies.
ManagedMethodRef GetCachedMethodByName(MonoClass* klass, const char* name);
// The cache's entries, for tests and benchmarks.
uint32_t GetCachedMethodCount();
// The hash the cache keys names by.
uint32_t HashMethodName(const char* name);
// Creates the cache (and hooks its emptying to the end of a script reload); the cleanup frees it.
void CreateLazyScriptCache();
void DestroyLazyScriptCache();
