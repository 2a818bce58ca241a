#pragma once

// Per-user folders after the XDG base directory convention, one "velto3d" folder inside each.
// Nothing is created or checked on disk.

#include "Runtime/Core/Text/EngineString.h"

// The variable's folder when it holds an absolute path, else home joined with the fallback; both
// joined with "velto3d". Empty (with an error) when neither can be had.
EngineString GetXdgUserFolder(const char* variable, const char* fallbackBelowHome);

// Computed on first use and kept once not empty.
EngineString GetUserConfigFolder();
EngineString GetCacheFolder();
EngineString GetUserDataFolder();

// Forgets the kept folders so the next calls read the environment again.
void ResetUserFolders();

// Lets Core's folder functions reach these folders.
void InstallUserFolderServices();
