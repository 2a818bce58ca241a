#pragma once

// Per-user folders after the XDG base directory convention, one "velto3d" folder inside each.
// Nothing is created or checked on disk.

#include "Runtime/Core/Text/EngineString.h"

// The variable's folder joined with "velto3d" when it holds an absolute path; else an absolute HOME
// joined with the fallback and, when asked, "velto3d". Empty (with an error) when neither can be had.
EngineString GetPersistentDataRoot(const char* variable, const char* fallbackBelowHome, bool appendProductFolder);

// Computed on first use and kept once not empty.
EngineString GetUserConfigFolder();
EngineString GetCacheFolder();
EngineString GetUserDataFolder();

// Forgets the kept folders so the next calls read the environment again.
void ResetUserFolders();

// Installs the configuration, cache and persistent-data sources into the player's folder sources,
// keeping the data folder source.
void InstallUserFolderServices();
