#pragma once

// Where the scripting runtime shipped in the data folder lives, for the runtime generation chosen at
// start-up: the classic one in "Mono", the newer one in "MonoBleedingEdge", each with its library in the
// processor folder. Computed only; a missing file shows when start-up loads the library.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

extern const char* const kPlatformProcessorFolder;  // "x86"
extern const char* const kClassicMonoLibraryName;   // "libmono.so"
extern const char* const kLatestMonoLibraryName;    // "libmonobdwgc-2.0.so"
extern const char* const kClassicMonoRuntimeFolder; // "Mono"
extern const char* const kLatestMonoRuntimeFolder;  // "MonoBleedingEdge"

// For the version the scripting layer holds.
void GetScriptingRuntimePaths(EngineString& libraryPath, EngineString& runtimeFolder);
// 1 is the newer runtime; any other value the classic one.
void GetScriptingRuntimePathsForVersion(int32_t version, EngineString& libraryPath, EngineString& runtimeFolder);
