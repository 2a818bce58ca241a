#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/DeviceStateObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include <cstring>

namespace
{
// The one state object per kind the null device hands out, whatever the description: the defaults every
// device starts from (opaque writes to all channels of the 8 targets, depth test "less" with writes,
// stencil off, back faces culled).
constexpr DeviceRenderTargetBlendState kOpaqueTarget = {15, 1, 0, 1, 0, 0, 0, 0};
DeviceBlendState s_BlendState = {{kOpaqueTarget, kOpaqueTarget, kOpaqueTarget, kOpaqueTarget, kOpaqueTarget,
                                  kOpaqueTarget, kOpaqueTarget, kOpaqueTarget},
                                 0};
DeviceDepthState s_DepthState = {1, 2};
DeviceStencilState s_StencilState = {0, 255, 255, 8, 0, 0, 0, 8, 0, 0, 0};
DeviceRasterState s_RasterState = {2, 0.0f, 0.0f};

// The back buffer of the null device: 0 x 0, shared by every null device.
RenderSurface s_BackBufferColor;
RenderSurface s_BackBufferDepth;

// A buffer with no storage that remembers what it was asked to be.
struct NullBuffer
{
    GfxBufferDesc desc;
};
} // namespace

NullGfxDevice::NullGfxDevice() : GfxRealDevice(kLabelGfxDevice), m_ActiveColor{}, m_ActiveDepth(nullptr)
{
    InvalidateState();
    ResetFrameStats();
    m_ActiveColorCount = 1;
    m_RendererId = 4;
    m_State.globalDepthBias = 0.0f;
    m_State.globalSlopeDepthBias = 0.0f;
    m_State.stateDirty = true;
    m_MaxQueuedFrames = -1;

    std::memset(&s_BackBufferColor, 0, sizeof(s_BackBufferColor));
    s_BackBufferColor.samples = 1;
    s_BackBufferColor.dimension = 2;
    s_BackBufferColor.isColor = 1;
    s_BackBufferColor.isBackBuffer = 1;
    std::memset(&s_BackBufferDepth, 0, sizeof(s_BackBufferDepth));
    s_BackBufferDepth.samples = 1;
    s_BackBufferDepth.dimension = 2;
    s_BackBufferDepth.isBackBuffer = 1;
    m_BackBufferColor = &s_BackBufferColor;
    m_BackBufferDepth = &s_BackBufferDepth;
}

NullGfxDevice::~NullGfxDevice()
{
    DestroyDynamicGeometryBuffer();
    ReleaseBaseResources();
}

DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendStateDesc&)
{
    return &s_BlendState;
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthStateDesc&)
{
    return &s_DepthState;
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilStateDesc&)
{
    return &s_StencilState;
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterStateDesc&)
{
    return &s_RasterState;
}

void NullGfxDevice::SetInvertCulling(bool enable)
{
    m_State.invertCulling = enable;
    m_State.stateDirty = true;
}

GfxBuffer* NullGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void*)
{
    return reinterpret_cast<GfxBuffer*>(new NullBuffer{desc});
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    delete reinterpret_cast<NullBuffer*>(buffer);
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderColorSurface(int32_t index) const
{
    RenderSurfaceHandle surface = index >= 0 && index < kMaxRenderTargets ? m_ActiveColor[index] : nullptr;
    return surface ? surface : m_BackBufferColor;
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderDepthSurface() const
{
    return m_ActiveDepth ? m_ActiveDepth : m_BackBufferDepth;
}

void NullGfxDevice::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
}

void NullGfxDevice::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateDirty = true;
}

void NullGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    m_ActiveColorCount = setup.colorCount;
    for (int32_t i = 0; i < kMaxRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
}

GfxDevice* CreateNullGfxDevice()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.deviceName = "Null Device";
    caps.deviceVendor = "Velto Technologies";
    caps.deviceVersionShort = "1.0";
    caps.deviceVersion = "NULL 1.0 [1.0]";
    caps.driverVersion = "(null)";
    caps.videoMemoryMB = 128.0f;
    caps.vendorID = 0;
    caps.deviceID = 0;
    caps.shaderCapabilities = 227;
    caps.maxTextureSize = 4096;
    caps.maxCubemapSize = 512;
    caps.maxRenderTextureSize = 4096;
    caps.supports3DTextures = false;
    caps.supportsRenderToCubemap = false;
    caps.swapsColorBytes = false;
    caps.npotSupport = 2;
    caps.imageEffectSupport = 2;
    PrintToConsole("NullGfxDevice:\n");
    PrintToConsole("    Version:  %s\n", caps.deviceVersion.c_str());
    PrintToConsole("    Renderer: %s\n", caps.deviceName.c_str());
    PrintToConsole("    Vendor:   %s\n", caps.deviceVendor.c_str());
    return new NullGfxDevice;
}

GpuProgram* NullGfxDevice::CreateGpuProgram(int32_t, const void*, size_t, void*)
{
    return new GpuProgram();
}
