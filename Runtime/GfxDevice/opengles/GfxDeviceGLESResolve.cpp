// Resolves of multisampled targets, grabs of the bound target into textures, and the temporary
// single-sample surfaces both make when their source must be resolved first.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"

#include <vector>

namespace
{
constexpr int32_t kReadColorAttachment0 = 3;
constexpr int32_t kBlitColor = 0;
constexpr int32_t kBlitDepth = 1;
constexpr int32_t kFramebufferBarrierSlot = 9;
constexpr int32_t kTextureUpdateBarrierSlot = 7;
constexpr int32_t kPixelBufferBarrierSlot = 6;

bool ImplicitResolve()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return !caps.hasMultisampleTargets || caps.hasMultisampledRenderToTexture;
}

bool NonNormalized(int32_t format)
{
    return !IsNormalizedFormat(format);
}

// Whether a surface holds the same GL storage as another.
bool HoldsSurface(const RenderSurface& bound, const RenderSurface& surface)
{
    const RenderSurfaceGLES& a = AsGLSurface(bound);
    const RenderSurfaceGLES& b = AsGLSurface(surface);
    if (a.renderbuffer != 0)
        return a.renderbuffer == b.renderbuffer;
    if (b.textureID == 0)
        return a.textureID == 0 && b.renderbuffer == 0;
    return a.textureID != 0 && a.textureID == b.textureID;
}
} // namespace

void GfxDeviceGLES::IssueTextureBarrier(TextureID texture, int32_t slot, uint32_t bit)
{
    const GLTextureRecord* record = FindTextureRecord(texture);
    if (!record || record->writeStamp <= m_DeviceState.lastBarrierStamps[slot])
        return;
    if (m_Api.gl.glMemoryBarrier)
        m_Api.gl.glMemoryBarrier(bit);
    m_DeviceState.lastBarrierStamps[slot] = m_DeviceState.barrierStampCounter++;
    m_DeviceState.pendingBarrierBits &= ~bit;
}

int32_t GfxDeviceGLES::CopyingFormat(const RenderSurface& surface) const
{
    if (!surface.isBackBuffer)
        return AsGLSurface(surface).format;
    const int32_t backBuffer = GLCaps().backBufferFormat;
    if (surface.flags & kSurfaceFlagSRGB)
        if (const int32_t sRGB = GetPixelFormatForRenderTextureFormat(backBuffer, true))
            return sRGB;
    return GetPixelFormatForRenderTextureFormat(backBuffer, false);
}

bool GfxDeviceGLES::NeedsResolve(const RenderSurface& source, const RenderSurface* destination) const
{
    if (ImplicitResolve())
        return false;
    if (destination && GLCaps().hasFramebufferBlit &&
        IsFloatFormat(CopyingFormat(source)) != IsFloatFormat(CopyingFormat(*destination)))
        return true;
    if (!source.isBackBuffer)
        return source.samples > 1;
    return m_Api.GetInteger(GL_SAMPLES) > 0;
}

void GfxDeviceGLES::ResolveInto(FramebufferManagerGLES& manager, RenderSurface& destination, RenderSurface& source)
{
    const RenderTargetSetup& bound = manager.BoundSetup();
    if (bound.depth && bound.depth->storeAction == 1)
    {
        if (GLCaps().hasInvalidateFramebuffer)
        {
            const bool none[kMaxRenderTargets] = {};
            manager.InvalidateAttachments(none, true);
        }
        bound.depth->storeAction = 0;
    }
    const ContextObjectHandle from = m_Api.GetFramebufferBinding(0);
    int32_t index = bound.colorCount;
    for (int32_t i = 0; i < bound.colorCount && i < kMaxRenderTargets; ++i)
        if (bound.color[i] && HoldsSurface(*bound.color[i], source))
        {
            index = i;
            break;
        }
    m_Api.CopyFramebuffer(from, kReadColorAttachment0 + index, manager.FramebufferForColorSurface(&destination),
                          destination.width, destination.height, kBlitColor);
    manager.ApplyStoreActions();
}

RenderSurface* GfxDeviceGLES::CreateResolveSurface(FramebufferManagerGLES& manager, RenderSurface& source,
                                                   const RenderSurface* destination)
{
    if (!NeedsResolve(source, destination))
        return nullptr;
    const int32_t format = destination ? CopyingFormat(*destination) : CopyingFormat(source);
    RenderSurface* surface = AllocRenderSurface(true);
    if (!surface)
        return nullptr;
    surface->textureID = CreateTextureID();
    surface->width = source.width;
    surface->height = source.height;
    surface->depth = 1;
    surface->flags = 0;
    surface->dimension = 2;
    surface->samples = 1;
    surface->isColor = 1;
    surface->isBackBuffer = 0;
    CreateColorSurfaceGL(m_DeviceState, *surface, format);
    ++m_ResolveSurfacesMade;
    ResolveInto(manager, *surface, source);
    m_Api.BindFramebuffer(1, manager.FramebufferForColorSurface(surface));
    return surface;
}

void GfxDeviceGLES::DestroyResolveSurface(FramebufferManagerGLES& manager, RenderSurface* surface,
                                          ContextObjectHandle savedDraw)
{
    m_Api.BindFramebuffer(0, savedDraw);
    manager.OnSurfaceDestroyed(*surface, nullptr);
    DeallocRenderSurface(surface);
}

void GfxDeviceGLES::ResolveColorSurfaceGLES(FramebufferManagerGLES& manager, RenderSurface& source,
                                            RenderSurface& destination)
{
    if (!ImplicitResolve())
        ResolveInto(manager, destination, source);
}

void GfxDeviceGLES::ResolveDepth(FramebufferManagerGLES& manager, RenderSurface& destination)
{
    if (!GLCaps().hasFramebufferBlit)
        return;
    manager.ApplyPendingTarget();
    m_Api.CopyFramebuffer(manager.BoundFramebuffer(), kReadColorAttachment0,
                          manager.FramebufferForDepthSurface(&destination), destination.width, destination.height,
                          kBlitDepth);
    manager.MakeTargetCurrent(FramebufferManagerGLES::kBound);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    if (!depth || !m_Framebuffers)
        return;
    IssueTextureBarrier(depth->textureID, kFramebufferBarrierSlot, GL_FRAMEBUFFER_BARRIER_BIT);
    m_Framebuffers->ApplyPendingTarget();
    ResolveDepth(*m_Framebuffers, *depth);
}

void GfxDeviceGLES::BlitBackBuffer(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight)
{
    if (!m_Framebuffers)
        return;
    const ContextObjectHandle source = m_Framebuffers->DefaultFramebuffer();
    if (source.name == 0)
        return;
    // Blits are clipped by the scissor in force, which belongs to whatever the frame left.
    const bool scissor = (m_Api.capabilityBits & (1u << kGLCapScissorTest)) != 0;
    if (scissor)
        m_Api.DisableCapability(kGLCapScissorTest);
    if (sourceWidth == targetWidth && sourceHeight == targetHeight)
        m_Api.CopyFramebuffer(source, kReadColorAttachment0, kDefaultContextObject, sourceWidth, sourceHeight,
                              kBlitColor);
    else
        m_Api.BlitFramebuffer(source, kReadColorAttachment0, kDefaultContextObject, kNoContextObject,
                              GfxRectInt{0, 0, sourceWidth, sourceHeight}, GfxRectInt{0, 0, targetWidth, targetHeight},
                              kBlitColor);
    if (scissor)
        m_Api.EnableCapability(kGLCapScissorTest);
}

void GfxDeviceGLES::WindowDevice::BlitToDefaultFramebuffer(RenderSurfaceHandle, int32_t sourceWidth,
                                                           int32_t sourceHeight, int32_t targetWidth,
                                                           int32_t targetHeight)
{
    m_Device.BlitBackBuffer(sourceWidth, sourceHeight, targetWidth, targetHeight);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!source || !destination || !source->isColor || !destination->isColor)
    {
        LogMessage("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    const GLTextureRecord* record = FindTextureRecord(destination->textureID);
    if (!m_Framebuffers || !record || record->texture == 0)
    {
        LogMessage("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning);
        return;
    }
    IssueTextureBarrier(destination->textureID, kFramebufferBarrierSlot, GL_FRAMEBUFFER_BARRIER_BIT);
    m_Framebuffers->ApplyPendingTarget();
    ResolveColorSurfaceGLES(*m_Framebuffers, *source, *destination);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle surface)
{
    if (surface && m_Framebuffers)
        m_Framebuffers->DiscardSurfaceContents(*surface);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    if (!color || color->isBackBuffer || !m_Framebuffers)
        return;
    m_Framebuffers->ApplyPendingTarget();
    GrabIntoTexture(*m_Framebuffers, *color, x, y, width, height);
}

void GfxDeviceGLES::GrabIntoTexture(FramebufferManagerGLES& manager, RenderSurface& destination, int32_t x, int32_t y,
                                    int32_t width, int32_t height)
{
    const GLTextureRecord* record = FindTextureRecord(destination.textureID);
    RenderSurface* source = manager.BoundSetup().color[0];
    if (!record || !source)
        return;
    const ContextObjectHandle savedDraw = m_Api.GetFramebufferBinding(0);
    const ContextObjectHandle savedRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, savedDraw);

    RenderSurface* temporary = nullptr;
    if (NeedsResolve(*source, &destination))
    {
        IssueTextureBarrier(destination.textureID, kFramebufferBarrierSlot, GL_FRAMEBUFFER_BARRIER_BIT);
        if (x == 0 && y == 0 && width == source->width && height == source->height &&
            CopyingFormat(*source) == CopyingFormat(destination))
        {
            if (!ImplicitResolve())
                ResolveInto(manager, destination, *source);
            m_Api.BindFramebuffer(0, savedDraw);
            m_Api.BindFramebuffer(1, savedRead);
            return;
        }
        temporary = CreateResolveSurface(manager, *source, &destination);
    }

    const GfxTextureBinding binding = {0, -1, destination.textureID};
    SetTextures(0, 1, &binding);
    IssueTextureBarrier(destination.textureID, kTextureUpdateBarrierSlot, GL_TEXTURE_UPDATE_BARRIER_BIT);
    RenderSurface& from = temporary ? *temporary : *source;
    const int32_t sourceFormat = CopyingFormat(from);
    const int32_t destinationFormat = CopyingFormat(destination);
    BlitShader& blit = manager.GetBlitShader();
    const bool channelsFit = GetComponentCount(sourceFormat) > 0 && GetComponentCount(destinationFormat) > 0 &&
                             GetColorComponentCount(sourceFormat) >= GetColorComponentCount(destinationFormat) &&
                             GetAlphaComponentCount(sourceFormat) >= GetAlphaComponentCount(destinationFormat);
    if (from.textureID != 0 && !NonNormalized(sourceFormat) && blit.Init(*this, m_Api, 1, false))
    {
        const ContextObjectHandle target = manager.FramebufferForColorSurface(&destination);
        m_Api.BindFramebuffer(0, target);
        m_Api.BindFramebuffer(1, target);
        blit.BlitRect(*this, m_Api, from.width, from.height, from.textureID, x, y, width, height,
                      GfxRectInt{0, 0, width, height});
        m_Api.BindFramebuffer(0, savedDraw);
    }
    else if (sourceFormat == destinationFormat ||
             (NonNormalized(sourceFormat) == NonNormalized(destinationFormat) &&
              (GLCaps().isDesktopLevel || (!IsFloatFormat(sourceFormat) && channelsFit))))
        m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (GLCaps().hasFramebufferBlit && NonNormalized(sourceFormat) == NonNormalized(destinationFormat))
        m_Api.BlitFramebuffer(temporary ? manager.FramebufferForColorSurface(temporary) : savedDraw,
                              kReadColorAttachment0, manager.FramebufferForColorSurface(&destination), kNoContextObject,
                              GfxRectInt{x, y, width, height}, GfxRectInt{0, 0, width, height}, kBlitColor);
    else
    {
        IssueTextureBarrier(destination.textureID, kPixelBufferBarrierSlot, GL_PIXEL_BUFFER_BARRIER_BIT);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4u);
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.UploadTextureSubImage(record->texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 0, 0, 0, 0, width, height, 1,
                                    pixels.size(), pixels.data());
    }
    m_Api.BindFramebuffer(1, savedRead);
    if (temporary)
        DestroyResolveSurface(manager, temporary, savedDraw);
}
