#pragma once

// The data folder beside the executable: "<executable without extension>_Data", else "DataSource",
// else "Data" in the executable's folder, the first that holds "globalgamemanagers" or the archive
// "data.velto3d" as a file. Found on first use and kept until the runtime clean-up; later changes to
// the folders are not noticed. Installed as the player folder source of the data folder, so
// GetDataFolder and the game-data paths read it.

#include "Runtime/Core/Text/EngineString.h"

// Empty when no candidate qualifies (nothing is logged: start-up reports it).
EngineString FindPlayerDataFolder();
bool IsDataFolder(const EngineString& folder);
// The clean-up hook's work: forgets the cached folder, so the next call looks again.
void ReleasePlayerDataFolderCache();
