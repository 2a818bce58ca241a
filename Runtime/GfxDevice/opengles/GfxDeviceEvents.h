#pragma once

// The announcement of a graphics device to the engine and to native plug-ins: event 0 when a device is
// initialised, 1 when it shuts down. The engine's graphics-device callbacks run first, then the plug-in
// hook the player installs (it sits above this library).

#include <cstdint>

enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// (kind, renderer id, event); kind 0 is the device event of every plug-in.
using GfxDevicePluginEventHook = void (*)(int32_t kind, int32_t renderer, int32_t event);
void SetGfxDevicePluginEventHook(GfxDevicePluginEventHook hook);

// Event 0 also records the renderer id.
void DispatchGfxDeviceEvent(int32_t kind, int32_t renderer, int32_t event);
// The renderer id of the last initialise event; 0 before any.
int32_t GetAnnouncedGfxRenderer();
