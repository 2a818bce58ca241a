#pragma once

// Where the player's folders come from. Start-up and the platform layer install their functions here;
// a folder whose source is not installed reads as the empty text.

#include "Runtime/Core/Text/EngineString.h"

struct PlayerFolderSources
{
    // The player data folder.
    EngineString (*dataFolder)() = nullptr;
    // The user cache folder.
    EngineString (*cacheFolder)() = nullptr;
    // The user configuration folder.
    EngineString (*userConfigFolder)() = nullptr;
    // The persistent data root from an environment variable, else the home folder joined with the default
    // folder, optionally followed by the product folder.
    EngineString (*persistentDataRoot)(const char* variable, const char* defaultFolder,
                                       bool appendProductFolder) = nullptr;
};

// Installed at set-up, before any folder is asked for.
void SetPlayerFolderSources(const PlayerFolderSources& sources);
const PlayerFolderSources& GetPlayerFolderSources();

// Start-up finds the data folder; this replaces only that source and keeps the others.
void SetDataFolderSource(EngineString (*dataFolder)());
// The player data folder, empty while start-up has installed no source.
EngineString GetDataFolder();
// The source's folder, or the empty text for a source not installed.
EngineString FolderFromSource(EngineString (*source)());
