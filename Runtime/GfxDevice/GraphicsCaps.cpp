#include "GraphicsCaps.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/Math/Color/ColorUtility.h"

#include <cstdio>

GraphicsCaps::GraphicsCaps()
{
    InitGraphicsCapsGL(gl);
}

void InitGraphicsCapsGL(GraphicsCapsGLES& caps)
{
    caps = GraphicsCapsGLES{};
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::ReleaseStrings()
{
    std::string().swap(deviceName);
    std::string().swap(deviceVendor);
    std::string().swap(deviceVersionShort);
    std::string().swap(deviceVersion);
    std::string().swap(driverVersion);
}

int32_t GraphicsCaps::GetSupportedFormat(int32_t format, uint32_t usage) const
{
    // Chains are short and end in 0; the step bound guards against a table that loops.
    for (int32_t step = 0; step < kGraphicsFormatCount && format > 0 && format < kGraphicsFormatCount; ++step)
    {
        if ((formatUsage[format] & usage) == usage)
            return format;
        format = GetFallbackFormat(format);
    }
    return 0;
}

bool GraphicsCaps::IsFormatSupported(int32_t format, uint32_t usage) const
{
    return format > 0 && format < kGraphicsFormatCount && (formatUsage[format] & usage) == usage;
}

bool GraphicsCaps::HasShaderCapabilities(uint32_t mask) const
{
    if ((uint32_t(shaderCapabilities) & mask) != mask)
        return false;
    return (mask & kShaderCapsSparseTextures) == 0 || sparseTextureSupport != 0;
}

void GraphicsCaps::FinishInitialization()
{
    constexpr int32_t kDerivedFeatureMemoryMB = 450;
    derivedFeatureA = (uint32_t(shaderCapabilities) & kShaderCapsDeferredTargets) != 0 &&
                      supportsRenderTextureFormat[kRTFormatDepth] != 0 &&
                      GetPhysicalMemoryMB() >= kDerivedFeatureMemoryMB;
    derivedFeatureB = derivedFeatureA && maxRenderTargets > 3;
    GetEngineCallbacks().graphicsCapsReady.Invoke();
}

namespace
{
EngineString FormatRequirement(const char* format, const GraphicsCaps& caps)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, caps.deviceName.c_str(), caps.gl.glMajor, caps.gl.glMinor);
    return EngineString(text);
}
} // namespace

EngineString CheckGPURequirements(const GraphicsCaps& caps, int32_t renderer, int32_t activeColorSpace)
{
    if (activeColorSpace == kLinearColorSpace && !caps.supportsLinearRendering)
    {
        if (renderer == kGfxRendererNull)
            return EngineString();
        return FormatRequirement("Your GPU (%s) or driver doesn't support linear rendering", caps);
    }
    const int32_t version = caps.gl.glMajor * 10 + caps.gl.glMinor;
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (version <= 31)
            return FormatRequirement(
                "OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", caps);
        return EngineString();
    }
    if (renderer == kGfxRendererOpenGLES2 || renderer == kGfxRendererOpenGLES3)
    {
        const int32_t level = caps.gl.contextLevel;
        if (level == 1 && version <= 19)
            return FormatRequirement(
                "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
        if (level == 2 && version == 0)
            return FormatRequirement("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps);
        if (level == 2 && version <= 29)
            return FormatRequirement(
                "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
        if ((level == 3 || level == 4) && version <= 30)
            return FormatRequirement(
                "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", caps);
    }
    return EngineString();
}

EngineString CheckGPURequirements(const GraphicsCaps& caps)
{
    GfxDevice* device = CurrentGfxDevice();
    return CheckGPURequirements(caps, device ? device->GetRendererId() : -1, GetActiveColorSpace());
}
