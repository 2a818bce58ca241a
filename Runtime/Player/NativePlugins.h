#pragma once

// Native plug-ins: shared libraries in the data folder that scripts call through the managed runtime's
// foreign functions and that may hook into the engine. A plug-in name becomes a library path (cached for
// the process), the library is opened, its engine entry points are looked up and it is kept in a
// process-wide list in registration order; the list's position is the plug-in's number. Device events,
// legacy render events and audio-effect queries walk that list.
//
// The list grows on the managed runtime's resolver thread while device and render threads walk it: appends
// take a lock, records never move once written, and walks read the published count again after every
// call, so a plug-in registered during a walk is still reached.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

struct PluginInterfaceRegistry;

// The entry points, as the engine calls them (C calling convention).
using PluginSetGraphicsDeviceFunction = void (*)(void* device, int32_t deviceType, int32_t eventType);
using PluginRenderEventFunction = void (*)(int32_t eventId);
using PluginGetAudioEffectDefinitionsFunction = int32_t (*)(void*** definitions);
using PluginLoadFunction = void (*)(PluginInterfaceRegistry* registry);
using PluginUnloadFunction = void (*)();
using PluginRenderingExtEvent = void (*)(int32_t eventId, void* data);
using PluginRenderingExtQuery = bool (*)(int32_t queryId);
using PluginShaderCompilerExtEvent = void (*)(int32_t eventId, void* data);

// The eight engine entry points of a plug-in, each null when it does not export it; a plug-in linked into
// the program hands them in this order.
struct NativePluginEntryPoints
{
    PluginSetGraphicsDeviceFunction setGraphicsDevice;
    PluginRenderEventFunction renderEvent;
    PluginGetAudioEffectDefinitionsFunction getAudioEffectDefinitions;
    PluginLoadFunction load;
    PluginUnloadFunction unload;
    PluginRenderingExtEvent renderingExtEvent;
    PluginRenderingExtQuery renderingExtQuery;
    PluginShaderCompilerExtEvent shaderCompilerExtEvent;
};

// One registered library: the handle (the registry key) and its entry points.
struct NativePlugin
{
    void* handle;
    NativePluginEntryPoints entryPoints;
};
static_assert(sizeof(NativePlugin) == 9 * sizeof(void*), "nine pointer-sized fields");

// Resolves the name (cached), opens the library and registers it. Returns the cached path, or the name
// itself when the name resolves to itself or the library cannot be opened ("Couldn't open %s, error: %s",
// logged on every request). The handle, when asked for, is null unless the library opened.
const char* FindAndLoadNativePlugin(const char* name, void** handle = nullptr);
// Data folder/Mono/MonoEmbedRuntime/x86/<name> when that file exists, else the name.
EngineString FindPluginInEmbedRuntimeFolder(const char* name);
// The plug-in's number; a handle registered before keeps its number and is not initialised again.
int32_t RegisterNativePlugin(void* handle);
int32_t RegisterStaticNativePlugin(void* identifier, const NativePluginEntryPoints& entryPoints);
// Every build-settings "preloadedPlugins" name in order, each followed by a null-renderer initialize event.
void LoadPreloadedPlugins();
// The same for a given list of names.
void LoadPreloadedPluginNames(const EngineString* names, uint32_t count);
// Unload entry points in registration order, libraries closed, list and path cache emptied.
void UnloadAllNativePlugins();
int32_t GetNativePluginCount();
void* LookupPluginSymbol(void* handle, const char* name);

// Device events: on initialize the remembered renderer becomes the type; then every entry of the
// device-event callback list and every plug-in with a device entry point, in order.
void SendGraphicsDeviceEventToPlugins(void* device, int32_t deviceType, int32_t eventType);
// Legacy render events: with a device, each plug-in with a render-event entry point, bracketed by the
// back-end device's plug-in event hooks.
void SendRenderEventToPlugins(int32_t eventId);
// The plug-in's effect-definition count (filling *definitions), or 0 for an unknown number or a plug-in
// without the entry point (leaving *definitions).
int32_t GetPluginAudioEffectDefinitions(int32_t pluginNumber, void*** definitions);

// Installs the runtime's plug-in finder, the devices' render-event sender and the build settings'
// preloading hook.
void InstallNativePluginServices();
