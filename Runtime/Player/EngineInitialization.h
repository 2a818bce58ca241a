#pragma once

// The engine's two start-up stages around the graphics device and its shutdown. The first stage needs
// no window: object store, built-in resource paths, every class and module, the first pass of the
// global settings file. The second creates the device, starts the job system, finishes the class
// set-up that needs a device and loads the rest of the global settings. Shutdown undoes both and
// destroys every remaining object in passes, dependents first. Main thread only.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class ScreenManagerLinux;

// The platform code of this player.
constexpr int32_t kRuntimePlatformLinuxPlayer = 13;

// False, with the reason printed, when the stage cannot complete.
bool PlayerInitEngineNoGraphics(const EngineString& dataFolder);
// Classes, modules and managers; always true.
bool InitializeEngine();
bool PlayerInitEngineGraphics(bool batchMode);
// Runs its body once per process (until ShutdownEngine); false when no device was created.
bool InitializeEngineGraphics(bool batchMode);
bool IsEngineGraphicsInitialized();
void ShutdownEngine();
void CleanupAllObjects();

// True when a's script runs before b's: the execution order table's orders, equal while no table is
// installed.
bool CompareScriptExecutionOrder(InstanceID a, InstanceID b);

// Null before InitializeEngine, after ShutdownEngine, and while no screen-manager entry is filled.
ScreenManagerLinux* GetPlayerScreenManager();
// Puts a screen manager its caller owns in place of the player's (neither is created nor destroyed
// here); the previous one is the result. For code that drives the player loop's screen steps itself.
ScreenManagerLinux* ExchangePlayerScreenManager(ScreenManagerLinux* screen);
int32_t GetRuntimePlatform();

// Mounts the data archive ("data.velto3d") at the data folder; installed by the integration with the
// archive library, skipped while unset.
using DataArchiveMounter = bool (*)(const EngineString& dataFolder, const EngineString& archivePath);
void SetDataArchiveMounter(DataArchiveMounter mounter);
