#include "Runtime/GfxDevice/RendererSelection.h"

#include "Runtime/Core/Registries/CommandLine.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <atomic>

namespace
{
constexpr int32_t kRendererCount = 23;
constexpr uint32_t kThreadableRendererMask = 0x777906;

const char* const kRendererNames[kRendererCount] = {
    "OpenGL", "Direct3D 9", "Direct3D 11", "", "Null", "", "", "", "OpenGL ES 2", "", "", "OpenGL ES 3",
    "PS Vita", "PS4", "Xbox One", "PSM", "Metal", "OpenGL Core", "Direct3D 12", "Nintendo 3DS", "Wii U",
    "Vulkan", "Nintendo Switch (NVN)"};

int32_t s_ForcedThreading = kGfxThreadingNotForced;
int32_t s_ForcedRenderer = -1;
int32_t s_RequestedOpenGLLevel = 0;

std::atomic<GfxBackendFactory> s_OpenGLFactory{nullptr};
std::atomic<GfxBackendFactory> s_VulkanFactory{nullptr};
}  // namespace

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

    static const char* const kCoreLevels[] = {"force-glcore32", "force-glcore33", "force-glcore40",
                                              "force-glcore41", "force-glcore42", "force-glcore43",
                                              "force-glcore44", "force-glcore45"};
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
        case kGfxForcedClientWithWorker: return kGfxCreateWithWorker;
        case kGfxForcedClientWithoutWorker: return 0;
        case kGfxForcedDirect: return kGfxCreateDirect | (worker ? kGfxCreateWithWorker : 0u);
        default: return worker ? kGfxCreateWithWorker : 0u;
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

GfxDevice* CreateBackendGfxDevice(int32_t renderer)
{
    switch (renderer)
    {
        case kGfxRendererNull: return CreateNullGfxDevice();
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
        default: return nullptr;
    }
}
