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
