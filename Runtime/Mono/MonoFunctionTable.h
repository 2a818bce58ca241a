#pragma once

// The managed runtime is not linked into the player: its functions are looked up by name in the
// runtime library and kept here. Filled once on the main thread before any use of the runtime, then
// read from any thread without locking.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

struct MonoFunctionTable
{
    // The dynamic library cache's handle of the runtime library; null while none is loaded.
    void* libraryHandle;
#define MONO_FUNCTION(kind, returnType, name, parameters) returnType(*name) parameters;
#include "Runtime/Mono/MonoFunctionList.h"
#undef MONO_FUNCTION
};

// Zero before the load and after UnloadMonoFunctions.
extern MonoFunctionTable g_MonoFunctions;

// The runtime generation chosen at start-up: 0 legacy ("Mono", "libmono.so", "v2.0.50727"),
// 1 latest ("MonoBleedingEdge", "libmonobdwgc-2.0.so", "v4.0.30319").
constexpr int32_t kScriptingRuntimeLegacy = 0;
constexpr int32_t kScriptingRuntimeLatest = 1;
int32_t GetScriptingRuntimeVersion();
void SetScriptingRuntimeVersion(int32_t version);

// Reads the boot option "scripting-runtime-version" and applies it.
void CheckScriptingRuntimeVersionOption();
// "legacy" or "latest" in any ASCII letter case sets the generation; a null value changes nothing; any
// other value prints "Invalid argument '%s' specified for boot config option
// 'scripting-runtime-version'\n" and keeps the current one.
void ApplyScriptingRuntimeVersionOption(const char* value);

// Opens the runtime library through the dynamic library cache and fills the table. A required
// function the library lacks prints "mono: function %s not found\n" (after the cache's own symbol
// error), all misses in list order, then "mono: function lookup failed\n"; the library is closed
// again and false returned. Functions with a fallback are looked up silently.
bool LoadMonoFunctions(const EngineString& libraryPath);
// Clears every entry and releases the library through the cache.
void UnloadMonoFunctions();

// The fallback that stands for the named function when the runtime lacks it; null for the others.
void* GetMonoFunctionFallback(const char* name);
// Whether the named entry was filled from the runtime library itself (not from a fallback).
bool IsMonoFunctionFromRuntime(const char* name);
