#pragma once

// The player's current directory and application path: one buffer each for the whole process, so they
// outlive any file system instance and the local backends read them without knowing the file system.
// A path longer than kMaxFilePath is refused and logged; the old value stays.

#include "Runtime/Core/Text/EngineString.h"

EngineString GetProcessCurrentDirectory();
// Returns the previous value.
EngineString SetProcessCurrentDirectory(const char* path);
void ClearProcessCurrentDirectory();

EngineString GetProcessApplicationPath();
void SetProcessApplicationPath(const char* path);
