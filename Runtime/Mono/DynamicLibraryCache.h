#pragma once

// The process-wide cache of shared libraries opened through the dynamic loader, keyed by the name
// exactly as the caller gave it (no extension added, no path normalised). The loader counts opens;
// the cache only remembers one handle per name. Main thread only: start-up and shutdown.

#include "Runtime/Core/Text/EngineString.h"

// The cached handle of the name, else dlopen with RTLD_NOW; a null result is neither cached nor
// reported (the caller reports it).
void* LoadDynamicLibrary(const EngineString& name);
// As LoadDynamicLibrary with RTLD_NOLOAD: finds only a library the process already holds.
void* GetLoadedDynamicLibrary(const EngineString& name);
// Logs "Could not load symbol %s : %s\n" when the symbol is missing.
void* LoadLibrarySymbol(void* handle, const EngineString& symbol);
void* LoadDynamicLibrarySymbol(const EngineString& name, const EngineString& symbol);
// Pairs of (symbol name, void** destination) after the library name, ended by a null symbol name.
// Stops at the first symbol it cannot find; true when every one was found.
bool LoadDynamicLibrarySymbols(const char* name, ...);
// Closes the first entry in key order that holds the handle; an unknown handle is left alone.
void UnloadDynamicLibrary(void* handle);
void UnloadDynamicLibrary(const EngineString& name);
EngineString AddSharedLibraryExtension(const EngineString& name);

// Entries currently cached (for tests and diagnostics).
int GetDynamicLibraryCacheSize();
bool IsDynamicLibraryCached(const EngineString& name);
