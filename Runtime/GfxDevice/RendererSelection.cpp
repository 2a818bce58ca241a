#include "Runtime/GfxDevice/RendererSelection.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <atomic>
#include <cstdio>

namespace
{
constexpr int32_t kRendererCount = 23;
constexpr uint32_t kThreadableRendererMask = 0x777906;

const char* const kRendererNames[kRendererCount] = {"OpenGL",
                                                    "Direct3D 9",
                                                    "Direct3D 11",
                                                    "",
                                                    "Null",
                                                    "",
                                                    "",
                                                    "",
                                                    "OpenGL ES 2",
                                                    "",
                                                    "",
                                                    "OpenGL ES 3",
                                                    "PS Vita",
                                                    "PS4",
                                                    "Xbox One",
                                                    "PSM",
                                                    "Metal",
                                                    "OpenGL Core",
                                                    "Direct3D 12",
                                                    "Nintendo 3DS",
                                                    "Wii U",
                                                    "Vulkan",
                                                    "Nintendo Switch (NVN)"};

int32_t s_ForcedThreading = kGfxThreadingNotForced;
int32_t s_ForcedRenderer = -1;
int32_t s_RequestedOpenGLLevel = 0;

std::atomic<GfxBackendFactory> s_OpenGLFactory{nullptr};
std::atomic<GfxBackendFactory> s_VulkanFactory{nullptr};
std::atomic<OpenGLCoreSupportProbe> s_OpenGLCoreProbe{nullptr};
std::atomic<VulkanSupportProbe> s_VulkanProbe{nullptr};
} // namespace

const char* GetGraphicsDeviceTypeName(int32_t renderer)
{
    if (renderer < 0)
        return "";
    if (renderer >= kRendererCount)
        return "Unknown device type";
    return kRendererNames[renderer];
}

bool IsThreadableRenderer(int32_t renderer)
{
    return renderer >= 0 && renderer < kRendererCount && ((kThreadableRendererMask >> renderer) & 1u);
}

bool IsNativeGraphicsJobsRenderer(int32_t renderer)
{
    return renderer == kGfxRendererD3D12 || renderer == kGfxRendererVulkan;
}

void ParseGfxDeviceCommandLine()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        s_ForcedThreading = kGfxForcedDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        s_ForcedThreading = kGfxForcedClientWithoutWorker;
    else if (HasCommandLineArgument("force-gfx-mt"))
        s_ForcedThreading = kGfxForcedClientWithWorker;

    static const char* const kCoreLevels[] = {"force-glcore32", "force-glcore33", "force-glcore40", "force-glcore41",
                                              "force-glcore42", "force-glcore43", "force-glcore44", "force-glcore45"};
    bool openGL = false;
    for (int32_t i = 0; i < 8; ++i)
    {
        if (HasCommandLineArgument(kCoreLevels[i]))
        {
            s_RequestedOpenGLLevel = 5 + i;
            openGL = true;
            break;
        }
    }
    if (!openGL && (HasCommandLineArgument("force-glcore") || HasCommandLineArgument("force-opengl")))
    {
        s_RequestedOpenGLLevel = 12;
        openGL = true;
    }
    if (openGL)
        s_ForcedRenderer = kGfxRendererOpenGLCore;
    if (HasCommandLineArgument("force-vulkan"))
        s_ForcedRenderer = kGfxRendererVulkan;
}

int32_t GetForcedGfxThreading()
{
    return s_ForcedThreading;
}

int32_t GetForcedRenderer()
{
    return s_ForcedRenderer;
}

void SetForcedRenderer(int32_t renderer)
{
    s_ForcedRenderer = renderer;
}

int32_t GetRequestedOpenGLLevel()
{
    return s_RequestedOpenGLLevel;
}

void ResetGfxDeviceCommandLineSettings()
{
    s_ForcedThreading = kGfxThreadingNotForced;
    s_ForcedRenderer = -1;
    s_RequestedOpenGLLevel = 0;
}

uint32_t ComputeGfxThreadingFlags(int32_t forcedThreading, int32_t processorCount, bool interactive)
{
    const bool worker = interactive && processorCount > 1;
    switch (forcedThreading)
    {
    case kGfxForcedClientWithWorker:
        return kGfxCreateWithWorker;
    case kGfxForcedClientWithoutWorker:
        return 0;
    case kGfxForcedDirect:
        return kGfxCreateDirect | (worker ? kGfxCreateWithWorker : 0u);
    default:
        return worker ? kGfxCreateWithWorker : 0u;
    }
}

void ApplyGraphicsJobsCommandLine(bool& enabled, int32_t& mode)
{
    if (!HasCommandLineArgument("force-gfx-jobs"))
        return;
    // A missing value counts as any other value.
    const EngineString value = GetCommandLineArgumentValue("force-gfx-jobs");
    if (value == "native")
    {
        enabled = true;
        mode = kGraphicsJobsNative;
    }
    else if (value == "legacy")
    {
        enabled = true;
        mode = kGraphicsJobsLegacy;
    }
    else if (value == "off")
        enabled = false;
    else
        enabled = true;
}

void SetOpenGLDeviceFactory(GfxBackendFactory factory)
{
    s_OpenGLFactory.store(factory);
}

void SetVulkanDeviceFactory(GfxBackendFactory factory)
{
    s_VulkanFactory.store(factory);
}

void SetOpenGLCoreSupportProbe(OpenGLCoreSupportProbe probe)
{
    s_OpenGLCoreProbe.store(probe);
}

void SetVulkanSupportProbe(VulkanSupportProbe probe)
{
    s_VulkanProbe.store(probe);
}

bool CheckRendererSupport(int32_t renderer, int32_t openGLLevel, void* window)
{
    switch (renderer)
    {
    case kGfxRendererNull:
        return true;
    case kGfxRendererOpenGLCore:
    {
        OpenGLCoreSupportProbe probe = s_OpenGLCoreProbe.load();
        return probe != nullptr && probe(openGLLevel, window);
    }
    case kGfxRendererVulkan:
    {
        VulkanSupportProbe probe = s_VulkanProbe.load();
        return probe != nullptr && probe() == kVulkanFullySupported;
    }
    default:
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unknown renderer %d", renderer);
        LogMessage(message, 0, "", 0, kLogModeError);
        return false;
    }
    }
}

GfxDevice* CreateBackendGfxDevice(int32_t renderer)
{
    switch (renderer)
    {
    case kGfxRendererNull:
        return CreateNullGfxDevice();
    case kGfxRendererOpenGLES2:
    case kGfxRendererOpenGLES3:
    case kGfxRendererOpenGLCore:
    {
        GfxBackendFactory factory = s_OpenGLFactory.load();
        return factory ? factory(renderer) : nullptr;
    }
    case kGfxRendererVulkan:
    {
        GfxBackendFactory factory = s_VulkanFactory.load();
        return factory ? factory(renderer) : nullptr;
    }
    default:
        return nullptr;
    }
}

namespace
{
std::atomic<GfxSelectionSettingsGetter> s_SettingsGetter{nullptr};
std::atomic<GfxGraphicsJobsSetter> s_GraphicsJobsSetter{nullptr};

GfxSelectionSettings ReadSelectionSettings()
{
    GfxSelectionSettingsGetter getter = s_SettingsGetter.load();
    return getter ? getter() : GfxSelectionSettings{};
}

bool ListContains(const GfxSelectionSettings& settings, int32_t renderer)
{
    for (int32_t i = 0; i < settings.graphicsAPICount; ++i)
        if (settings.graphicsAPIs[i] == renderer || (renderer == kGfxRendererD3D12 && settings.graphicsAPIs[i] == 2))
            return true;
    return false;
}

uint32_t RendererFlags(int32_t renderer, uint32_t flags, bool graphicsJobs)
{
    if (!IsThreadableRenderer(renderer) || (graphicsJobs && IsNativeGraphicsJobsRenderer(renderer)))
        flags |= kGfxCreateDirect;
    return flags;
}
} // namespace

void SetGfxSelectionSettingsAccess(GfxSelectionSettingsGetter getter, GfxGraphicsJobsSetter setter)
{
    s_SettingsGetter.store(getter);
    s_GraphicsJobsSetter.store(setter);
}

bool IsGraphicsJobsEnabled()
{
    GfxSelectionSettingsGetter getter = s_SettingsGetter.load();
    return getter && getter().graphicsJobs;
}

GfxDevice* CreateMainGfxDevice(int32_t renderer, uint32_t flags)
{
    if (flags & kGfxCreateDirect)
        return CreateBackendGfxDevice(renderer);
    // Job-thread clients record into chained blocks, which this build does not have yet.
    if (flags & kGfxCreateOnly)
        return nullptr;
    return CreateGfxDeviceClient(renderer, flags);
}

GfxDevice* SelectAndCreateGfxDevice(uint32_t flags)
{
    GfxSelectionSettings settings = ReadSelectionSettings();
    if (HasCommandLineArgument("force-gfx-jobs"))
    {
        ApplyGraphicsJobsCommandLine(settings.graphicsJobs, settings.graphicsJobsMode);
        if (GfxGraphicsJobsSetter setter = s_GraphicsJobsSetter.load())
            setter(settings.graphicsJobs, settings.graphicsJobsMode);
    }

    const bool createOnly = (flags & kGfxCreateOnly) != 0;
    if (!createOnly)
    {
        GetEngineCallbacks().willCreateGfxDevice.Invoke();
        // Back ends may register textures while they start.
        CreateTextureIdMap();
    }

    flags |= ComputeGfxThreadingFlags(GetForcedGfxThreading(), GetProcessorCount(), IsInteractiveSession());

    GfxDevice* device = nullptr;
    const int32_t forced = GetForcedRenderer();
    if (forced >= 0 && forced < 23)
    {
        const char* name = GetGraphicsDeviceTypeName(forced);
        PrintToConsole("Forcing GfxDevice: %s\n", name);
        if (forced != kGfxRendererNull && !ListContains(settings, forced))
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Forced GfxDevice '%s' was not built from editor, shaders will not be available\n", name);
            LogMessage(message, 0, "", 0, kLogModeError);
            if (!HasCommandLineArgument("force-gfx-without-build"))
                return nullptr;
        }
        device = CreateMainGfxDevice(forced, RendererFlags(forced, flags, settings.graphicsJobs));
    }
    if (!device && settings.hasPlayerSettings)
        for (int32_t i = 0; i < settings.graphicsAPICount && !device; ++i)
            device = CreateMainGfxDevice(settings.graphicsAPIs[i],
                                         RendererFlags(settings.graphicsAPIs[i], flags, settings.graphicsJobs));
    if (!device)
        device = CreateMainGfxDevice(kGfxRendererOpenGLCore, flags);
    if (!device)
        return nullptr;

    if (createOnly)
    {
        GetGraphicsCaps().FinishInitialization();
        return device;
    }
    SetMainGfxDevice(device);
    GetGraphicsCaps().FinishInitialization();
    GetPlayerLoopCallbacks().GfxDeviceFrameUpdate = &EndOfFrameDynamicGeometryStep;
    return device;
}
