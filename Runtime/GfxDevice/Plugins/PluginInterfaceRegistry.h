#pragma once

// The C interface registry native plug-ins receive in their load entry point: four functions over a map
// from 128-bit GUIDs to interface pointers. The engine publishes its graphics interface there (current
// renderer, device-event callbacks, reservation of render event ids); plug-ins may publish their own.
// Both function tables keep the layout plug-ins were compiled against.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};
static_assert(sizeof(PluginInterfaceGUID) == 16, "two 64-bit halves as plug-ins pass them");

struct PluginInterfaceRegistry
{
    void* (*GetInterface)(const PluginInterfaceGUID* guid);
    void (*RegisterInterface)(const PluginInterfaceGUID* guid, void* instance);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* instance);
};
static_assert(sizeof(PluginInterfaceRegistry) == 4 * sizeof(void*), "four C functions, in order");

// Device event types: 0 after a device is initialised, 1 when it shuts down.
enum PluginDeviceEventType : int32_t
{
    kPluginDeviceEventInitialize = 0,
    kPluginDeviceEventShutdown = 1,
};

using PluginDeviceEventCallback = void (*)(int32_t eventType);

struct PluginGraphicsInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    int32_t (*ReserveEventIDRange)(int32_t count);
};
static_assert(sizeof(PluginGraphicsInterface) == 4 * sizeof(void*), "four C functions, in order");

// The four 32-bit words of the graphics interface's GUID in memory order: 0xa4ddb544, 0x7cba0a9c form
// the high half, 0x6eb17b11, 0x8c5ad492 the low half.
constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7cba0a9ca4ddb544ull, 0x8c5ad4926eb17b11ull};

// The table handed to plug-ins. Never null: before the registry's start-up hook (and after its clean-up)
// look-ups answer null and registrations create the map.
PluginInterfaceRegistry* GetPluginInterfaceRegistry();
// The start-up hooks (order -1 for the registry, 0 for the graphics interface); exposed for tests.
void InitializePluginInterfaceRegistry();
void CleanupPluginInterfaceRegistry();
void RegisterPluginGraphicsInterface();

// The renderer plug-ins see as current: 4 (the null device) at process start, then the device type of
// the last initialize event. Readable from any thread.
int32_t GetPluginRenderer();
void SetPluginRenderer(int32_t renderer);

// Where the plug-in list lives (the player): device events and the legacy render events a device executes
// reach every plug-in with the entry point. Empty slot: no plug-in hears of them.
class INativePluginEvents
{
public:
    virtual ~INativePluginEvents() = default;
    virtual void SendGraphicsDeviceEventToPlugins(void* device, int32_t deviceType, int32_t eventType) = 0;
    virtual void SendRenderEventToPlugins(int32_t eventId) = 0;
};

// What a device sends when it has initialised (event 0) or shuts down (event 1), on the thread that creates
// or destroys it: through the plug-in list when it is installed, else the renderer is remembered and the
// device-event callback list is called here.
void DispatchGraphicsDeviceEvent(void* device, int32_t deviceType, int32_t eventType);
// The engine's own part of a device event: an initialize event makes the type the remembered renderer,
// then every entry of the device-event callback list runs, in order.
void RunDeviceEventCallbacks(int32_t deviceType, int32_t eventType);

// The graphics layer's rendering and shader-compiler extension lists. Empty slot: registrations are
// dropped.
using PluginRenderingExtEventFunction = void (*)(int32_t eventId, void* data);
using PluginRenderingExtQueryFunction = bool (*)(int32_t queryId);
using PluginShaderCompilerExtEventFunction = void (*)(int32_t eventId, void* data);
class IPluginExtensionRegistry
{
public:
    virtual ~IPluginExtensionRegistry() = default;
    virtual void RegisterRenderingExtPlugin(void* handle, PluginRenderingExtEventFunction event,
                                            PluginRenderingExtQueryFunction query) = 0;
    virtual void RegisterShaderCompilerExtPlugin(void* handle, PluginShaderCompilerExtEventFunction event) = 0;
};
