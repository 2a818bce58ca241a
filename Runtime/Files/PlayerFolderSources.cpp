#include "Runtime/Files/PlayerFolderSources.h"

namespace
{
PlayerFolderSources g_Sources;
}

void SetPlayerFolderSources(const PlayerFolderSources& sources)
{
    g_Sources = sources;
}
const PlayerFolderSources& GetPlayerFolderSources()
{
    return g_Sources;
}

void SetDataFolderSource(EngineString (*dataFolder)())
{
    g_Sources.dataFolder = dataFolder;
}

EngineString GetDataFolder()
{
    return FolderFromSource(g_Sources.dataFolder);
}

EngineString FolderFromSource(EngineString (*source)())
{
    return source != nullptr ? source() : EngineString();
}
