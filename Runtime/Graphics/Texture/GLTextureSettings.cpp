#include "Runtime/Graphics/Texture/GLTextureSettings.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <algorithm>

std::atomic<int32_t> gUserMinAniso{1};
std::atomic<int32_t> gUserMaxAniso{16};

namespace
{
int32_t ClampWrap(int32_t wrap)
{
    return std::clamp<int32_t>(wrap, kTexWrapRepeat, kTexWrapMirrorOnce);
}
int32_t ClampFilter(int32_t filter)
{
    return std::clamp<int32_t>(filter, kTexFilterPoint, kTexFilterTrilinear);
}
} // namespace

void SetAnisoLimits(int32_t minAniso, int32_t maxAniso)
{
    gUserMinAniso.store(minAniso, std::memory_order_relaxed);
    gUserMaxAniso.store(maxAniso, std::memory_order_relaxed);
    if (minAniso <= 0)
        LogMessage("gUserMinAniso < 1", 0, "", 0, kLogModeError);
    if (maxAniso > 16)
        LogMessage("gUserMaxAniso > 16", 0, "", 0, kLogModeError);
}

void GetAnisoLimits(int32_t& minAniso, int32_t& maxAniso)
{
    minAniso = gUserMinAniso.load(std::memory_order_relaxed);
    maxAniso = gUserMaxAniso.load(std::memory_order_relaxed);
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = ClampFilter(m_FilterMode);
    m_WrapU = ClampWrap(m_WrapU);
    m_WrapV = ClampWrap(m_WrapV);
    m_WrapW = ClampWrap(m_WrapW);
}

int32_t GLTextureSettings::GetEffectiveAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == kTexFilterPoint)
        return 1;
    const int32_t minAniso = gUserMinAniso.load(std::memory_order_relaxed);
    if (m_Aniso < minAniso)
        return minAniso;
    return std::min(m_Aniso, gUserMaxAniso.load(std::memory_order_relaxed));
}

void GLTextureSettings::ClampForTextureFormat(int32_t textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((IsHalfTextureFormat(textureFormat) && !caps.hasHalfFiltering) ||
        (IsFloatTextureFormat(textureFormat) && !caps.hasFloatFiltering))
        m_FilterMode = kTexFilterPoint;
}

void GLTextureSettings::ClampForRenderTextureFormat(int32_t renderTextureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Shadow maps are sampled by comparison and keep their filter mode.
    if ((IsHalfRenderTextureFormat(renderTextureFormat) && !caps.hasHalfFiltering) ||
        (IsFloatRenderTextureFormat(renderTextureFormat) && !caps.hasFloatFiltering) ||
        (renderTextureFormat == kRTFormatDepth && !caps.hasDepthFiltering))
        m_FilterMode = kTexFilterPoint;
}

void GLTextureSettings::Apply(GfxDevice& device, TextureID texture, int32_t dimension, bool hasMipMaps,
                              int32_t colorSpace, int32_t shadowSamplingMode, bool isNonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t wraps[3] = {ClampWrap(m_WrapU), ClampWrap(m_WrapV), ClampWrap(m_WrapW)};
    if (isNonPowerOfTwo && dimension == kTexDim2D && caps.npotSupport <= 1)
        wraps[0] = wraps[1] = wraps[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnceWrap)
    {
        bool warned = false;
        for (int32_t& wrap : wraps)
        {
            if (wrap != kTexWrapMirrorOnce)
                continue;
            if (!warned)
                PrintToConsole("WARNING: Using mirror once wrap mode which is not supported by the platform. Using "
                               "mirror wrap mode instead.\n");
            warned = true;
            wrap = kTexWrapMirror;
        }
    }

    // A loaded record may hold any filter value; the device only knows 0..2.
    int32_t filter = ClampFilter(m_FilterMode);
    if (!hasMipMaps && filter == kTexFilterTrilinear)
        filter = kTexFilterBilinear;

    GfxSamplerDesc sampler;
    sampler.dimension = dimension;
    sampler.filterMode = filter;
    sampler.wrapU = wraps[0];
    sampler.wrapV = wraps[1];
    sampler.wrapW = wraps[2];
    // Limits stored below 1 must not turn into a level the device cannot take.
    sampler.anisoLevel = std::max(GetEffectiveAniso(), 1);
    sampler.mipBias = m_MipBias;
    sampler.hasMipMaps = hasMipMaps;
    sampler.colorSpace = colorSpace;
    sampler.shadowSamplingMode = shadowSamplingMode;
    device.SetTextureParams(texture, sampler);
}

void GLTextureSettings::Apply(TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace,
                              int32_t shadowSamplingMode, bool isNonPowerOfTwo) const
{
    GfxDevice* device = CurrentGfxDeviceOrMain();
    if (device != nullptr)
        Apply(*device, texture, dimension, hasMipMaps, colorSpace, shadowSamplingMode, isNonPowerOfTwo);
}
