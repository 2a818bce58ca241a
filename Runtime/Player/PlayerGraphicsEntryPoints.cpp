#include "Runtime/Player/PlayerGraphicsEntryPoints.h"

namespace
{
PlayerGraphicsEntryPoints s_EntryPoints;
}

void SetPlayerGraphicsEntryPoints(const PlayerGraphicsEntryPoints& entryPoints)
{
    s_EntryPoints = entryPoints;
}

const PlayerGraphicsEntryPoints& GetPlayerGraphicsEntryPoints()
{
    return s_EntryPoints;
}
