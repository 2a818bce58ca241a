#pragma once

// The graphics and screen functions the engine stages call, filled by the graphics device and window
// libraries from their set-up functions: they sit above the player settings they read, so the player
// layer reaches them through this one record. An entry left empty is skipped; an empty device entry
// creates no device, and an empty screen-manager entry leaves GetPlayerScreenManager null.

#include "Runtime/Core/Text/EngineString.h"

class ScreenManagerLinux;

struct PlayerGraphicsEntryPoints
{
    // Device side.
    // Chooses and creates the main device; false when none was created.
    bool (*selectAndCreateGfxDevice)() = nullptr;
    bool (*hasGfxDevice)() = nullptr;
    // Empty when the device suffices, else why not.
    EngineString (*checkGraphicsCapsMinimum)() = nullptr;
    void (*waitAllGeometryJobFences)() = nullptr;
    void (*finishRendering)() = nullptr;
    void (*destroyMainGfxDevice)() = nullptr;

    // Screen and window side.
    ScreenManagerLinux* (*createScreenManager)() = nullptr;
    void (*destroyScreenManager)(ScreenManagerLinux* screen) = nullptr;
    void (*detectDisplays)() = nullptr;
    void (*clearEventPumpCounters)() = nullptr;
    void (*recordBatchMode)(bool batchMode) = nullptr;
};

// Replaces the whole record; an empty record puts every entry back to unfilled.
void SetPlayerGraphicsEntryPoints(const PlayerGraphicsEntryPoints& entryPoints);
const PlayerGraphicsEntryPoints& GetPlayerGraphicsEntryPoints();
