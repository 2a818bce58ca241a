#pragma once

// Which graphics back end the player runs (the renderer) and whether the device runs directly on the
// main thread or behind the threaded client: renderer ids and names, the start-up command line, the
// support probe and the back-end factory.

#include <cstdint>

class GfxDevice;

enum GfxRendererId : int32_t
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES2 = 8,
    kGfxRendererOpenGLES3 = 11,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererD3D12 = 18,
    kGfxRendererVulkan = 21,
};

// Main-device creation flags.
enum GfxCreationFlags : uint32_t
{
    kGfxCreateWithWorker = 1,
    kGfxCreateDirect = 4,
    kGfxCreateOnly = 0x20,
};

enum GfxForcedThreading : int32_t
{
    kGfxForcedDirect = 0,
    kGfxForcedClientWithWorker = 1,
    kGfxForcedClientWithoutWorker = 2,
    kGfxThreadingNotForced = 3,
};

// "" for the ids without a name, "Unknown device type" outside 0..22.
const char* GetGraphicsDeviceTypeName(int32_t renderer);
bool IsThreadableRenderer(int32_t renderer);
bool IsNativeGraphicsJobsRenderer(int32_t renderer);

// Reads the threading, OpenGL level and Vulkan options of the command line into the start-up settings.
void ParseGfxDeviceCommandLine();
int32_t GetForcedGfxThreading();
int32_t GetForcedRenderer();
// Start-up forces renderer 4 for "nographics".
void SetForcedRenderer(int32_t renderer);
int32_t GetRequestedOpenGLLevel();
// Back to the values before any parse (tests and restarts).
void ResetGfxDeviceCommandLineSettings();

// The worker and direct bits of the creation flags for a forced threading choice.
uint32_t ComputeGfxThreadingFlags(int32_t forcedThreading, int32_t processorCount, bool interactive);

enum GraphicsJobsMode : int32_t
{
    kGraphicsJobsNative = 0,
    kGraphicsJobsLegacy = 1,
};
// Applies "force-gfx-jobs <value>": native and legacy turn jobs on in that mode, off turns them off, any
// other value (or none) turns them on and keeps the mode. Without the option nothing changes.
void ApplyGraphicsJobsCommandLine(bool& enabled, int32_t& mode);

// Back-end factories installed by the OpenGL and Vulkan libraries; null until they are.
using GfxBackendFactory = GfxDevice* (*)(int32_t renderer);
void SetOpenGLDeviceFactory(GfxBackendFactory factory);
void SetVulkanDeviceFactory(GfxBackendFactory factory);

// The support probes: the window library makes the OpenGL core context for a window (level 12 when 0)
// and answers whether the master context exists; the Vulkan library answers 2 for full support. The
// window stays opaque here, this library sits below the window library.
using OpenGLCoreSupportProbe = bool (*)(int32_t openGLLevel, void* window);
using VulkanSupportProbe = int32_t (*)();
void SetOpenGLCoreSupportProbe(OpenGLCoreSupportProbe probe);
void SetVulkanSupportProbe(VulkanSupportProbe probe);
constexpr int32_t kVulkanFullySupported = 2;

// Whether the renderer can run here: 4 always, 17 and 21 through their probes (false without one), any
// other id logs "Unknown renderer %d" and answers false.
bool CheckRendererSupport(int32_t renderer, int32_t openGLLevel, void* window);

// 4 gives the null device, 8, 11 and 17 the OpenGL factory, 21 the Vulkan factory, others null.
GfxDevice* CreateBackendGfxDevice(int32_t renderer);

// What selection needs from the build and player settings; the player installs the access.
struct GfxSelectionSettings
{
    bool hasPlayerSettings = false;
    const int32_t* graphicsAPIs = nullptr; // the build's renderer list, in preference order
    int32_t graphicsAPICount = 0;
    bool graphicsJobs = false;
    int32_t graphicsJobsMode = kGraphicsJobsLegacy;
};
using GfxSelectionSettingsGetter = GfxSelectionSettings (*)();
using GfxGraphicsJobsSetter = void (*)(bool enabled, int32_t mode);
void SetGfxSelectionSettingsAccess(GfxSelectionSettingsGetter getter, GfxGraphicsJobsSetter setter);
// The graphics-jobs player setting as the installed access reads it now; false without one.
bool IsGraphicsJobsEnabled();

// Creates the main device: with the direct bit the back-end device itself. The threaded client modes
// arrive with the client; until then they create nothing.
GfxDevice* CreateMainGfxDevice(int32_t renderer, uint32_t flags);

// Chooses the renderer and threading mode, creates and registers the main device; null when none.
GfxDevice* SelectAndCreateGfxDevice(uint32_t flags);
