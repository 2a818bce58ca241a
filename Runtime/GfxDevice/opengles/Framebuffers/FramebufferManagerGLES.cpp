#include "Runtime/GfxDevice/opengles/Framebuffers/FramebufferManagerGLES.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/State/DeviceStateGLES.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Platform/Linux/Window/ScreenManagerLinux.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
constexpr const char* kSourcePath = "Runtime/GfxDevice/opengles/Framebuffers/FramebufferManagerGLES.cpp";
constexpr int32_t kObjectKindTexture = 7;
constexpr int32_t kObjectKindRenderbuffer = 8;
constexpr int32_t kObjectKindFramebuffer = 9;

int32_t ClampedColorCount(int32_t count)
{
    return std::clamp(count, 0, kMaxRenderTargets);
}

uint32_t DrawTarget()
{
    const int32_t target = GLCaps().drawFramebufferTarget;
    return target != 0 ? uint32_t(target) : uint32_t(GL_FRAMEBUFFER);
}

bool SameRect(const GfxRectInt& a, const GfxRectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool IsFullTarget(const GfxRectInt& rect, const RenderSurface* surface)
{
    return surface && rect.x == 0 && rect.y == 0 && rect.width == surface->width && rect.height == surface->height;
}

bool SameFramebuffer(ContextObjectHandle a, ContextObjectHandle b)
{
    return a == b || (a.name == 0 && b.name == 0);
}

class WrapperClearHooks : public IFramebufferDeviceHooks
{
public:
    void ClearBoundTarget(bool clearColor, bool clearDepth, bool clearStencil, const float color[4], float depth,
                          int32_t stencil) override
    {
        GLWrapper* api = CurrentGLWrapper();
        uint32_t mask = 0;
        if (clearColor)
            mask |= GL_COLOR_BUFFER_BIT;
        if (clearDepth)
            mask |= GL_DEPTH_BUFFER_BIT;
        if (clearStencil)
            mask |= GL_STENCIL_BUFFER_BIT;
        if (api && mask)
            api->ClearFramebuffer(mask, color, false, depth, stencil);
    }
};
} // namespace

IFramebufferDeviceHooks& DefaultFramebufferDeviceHooks()
{
    static WrapperClearHooks s_Hooks;
    return s_Hooks;
}

bool FramebufferKey::References(const RenderSurface& head) const
{
    const RenderSurfaceGLES& surface = AsGLSurface(head);
    const uint32_t texture = uint32_t(surface.textureID);
    if (hasDepth && ((depthTexture != 0 && depthTexture == texture) ||
                     (depthRenderbuffer != 0 && depthRenderbuffer == surface.renderbuffer) ||
                     (stencilRenderbuffer != 0 && stencilRenderbuffer == surface.stencilRenderbuffer)))
        return true;
    const uint32_t count = std::min<uint32_t>(colorCount, kMaxRenderTargets);
    for (uint32_t i = 0; i < count; ++i)
        if ((colorTextures[i] != 0 && colorTextures[i] == texture) ||
            (colorRenderbuffers[i] != 0 && colorRenderbuffers[i] == surface.renderbuffer))
            return true;
    return false;
}

namespace
{
// What order and equality read: colour entries past the count stay unwritten (the lookup builds a key on
// every call; keys stored in the cache are zeroed first).
inline __attribute__((always_inline)) void BuildLookupKey(const RenderTargetSetup& setup, FramebufferKey& key)
{
    int32_t count = ClampedColorCount(setup.colorCount);
    if (count == 1 && IsDummySurface(setup.color[0]))
        count = 0;
    key.colorCount = uint32_t(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderSurface* surface = setup.color[i];
        key.colorTextures[i] = surface ? uint32_t(surface->textureID) : 0u;
        key.colorRenderbuffers[i] = surface ? AsGLSurface(*surface).renderbuffer : 0u;
    }
    const bool depth = setup.depth && !IsDummySurface(setup.depth);
    const RenderSurfaceGLES* depthSurface = depth ? &AsGLSurface(*setup.depth) : nullptr;
    key.hasDepth = depth ? 1 : 0;
    key.depthTexture = depthSurface ? uint32_t(depthSurface->textureID) : 0u;
    key.depthRenderbuffer = depthSurface ? depthSurface->renderbuffer : 0u;
    key.stencilRenderbuffer = depthSurface ? depthSurface->stencilRenderbuffer : 0u;
    key.mipLevel = setup.mipLevel;
    key.depthSlice = setup.depthSlice;
    key.cubeFace = setup.cubeFace;
}

// Equality of keys built by BuildLookupKey (depth fields are zero without depth).
inline bool SameKey(const FramebufferKey& a, const FramebufferKey& b)
{
    if (a.colorCount != b.colorCount)
        return false;
    uint32_t difference = uint32_t(a.hasDepth ^ b.hasDepth) | (a.depthTexture ^ b.depthTexture) |
                          (a.depthRenderbuffer ^ b.depthRenderbuffer) |
                          (a.stencilRenderbuffer ^ b.stencilRenderbuffer) | uint32_t(a.mipLevel ^ b.mipLevel) |
                          uint32_t(a.depthSlice ^ b.depthSlice) | uint32_t(a.cubeFace ^ b.cubeFace);
    for (uint32_t i = 0; i < a.colorCount; ++i)
        difference |= (a.colorTextures[i] ^ b.colorTextures[i]) | (a.colorRenderbuffers[i] ^ b.colorRenderbuffers[i]);
    return difference == 0;
}

uint32_t HitSlot(const FramebufferKey& key)
{
    uint32_t hash = key.colorCount;
    for (uint32_t i = 0; i < key.colorCount; ++i)
        hash = (hash * 0x01000193u ^ key.colorTextures[i]) * 0x01000193u ^ key.colorRenderbuffers[i];
    hash = hash * 0x01000193u ^ key.depthTexture;
    hash = hash * 0x01000193u ^ key.depthRenderbuffer;
    hash = hash * 0x01000193u ^ uint32_t(key.mipLevel);
    hash = hash * 0x01000193u ^ uint32_t(key.depthSlice);
    hash = hash * 0x01000193u ^ uint32_t(key.cubeFace);
    return (hash * 0x9E3779B1u) >> (32 - FramebufferManagerGLES::kHitSlotBits);
}
} // namespace

FramebufferKey MakeFramebufferKey(const RenderTargetSetup& setup)
{
    FramebufferKey key;
    std::memset(&key, 0, sizeof(key));
    BuildLookupKey(setup, key);
    return key;
}

void FramebufferManagerGLES::ForgetHits()
{
    std::memset(static_cast<void*>(m_HitSlots), 0, sizeof(m_HitSlots));
}

FramebufferManagerGLES::FramebufferManagerGLES(GLContextRecord* owner, GLWrapper* api)
    : m_BoundFramebuffer(kDefaultContextObject), m_BoundViewport{}, m_BoundScissor{}, m_BoundValid(0),
      m_RequestedFramebuffer(kDefaultContextObject), m_RequestedViewport{}, m_RequestedScissor{}, m_RequestedValid(0),
      m_RequestedPending(1), m_Owner(owner), m_Api(api), m_DefaultFramebuffer(kDefaultContextObject),
      m_DeferredTextures(kLabelDynamicArray), m_DeferredRenderbuffers(kLabelDynamicArray), m_BackBufferRegistered(0),
      m_Hooks(&DefaultFramebufferDeviceHooks()), m_DeviceState(nullptr)
{
    ForgetHits();
    std::memset(static_cast<void*>(&m_BackBufferColor), 0, sizeof(m_BackBufferColor));
    std::memset(static_cast<void*>(&m_BackBufferDepth), 0, sizeof(m_BackBufferDepth));
    RebuildBackBufferSetup();
    m_BoundSetup = m_BackBufferSetup;
    m_RequestedSetup = m_BackBufferSetup;
}

FramebufferManagerGLES::~FramebufferManagerGLES()
{
    // The context's objects go with the context; only memory is released here.
    m_BlitShader.Forget();
}

void FramebufferManagerGLES::RebuildBackBufferSetup()
{
    std::memset(&m_BackBufferSetup, 0, sizeof(m_BackBufferSetup));
    m_BackBufferSetup.color[0] = &m_BackBufferColor;
    m_BackBufferSetup.depth = &m_BackBufferDepth;
    m_BackBufferSetup.colorCount = 1;
    m_BackBufferSetup.mipLevel = 0;
    m_BackBufferSetup.cubeFace = -1;
    m_BackBufferSetup.depthSlice = 0;
}

void FramebufferManagerGLES::RegisterBackBuffer()
{
    ForgetHits();
    m_Cache[MakeFramebufferKey(m_BackBufferSetup)] = m_DefaultFramebuffer;
    if (m_DefaultFramebuffer.name != 0)
    {
        // Surfaces without GL objects keep reaching the window's own framebuffer.
        FramebufferKey key;
        std::memset(&key, 0, sizeof(key));
        key.colorCount = 1;
        key.hasDepth = 1;
        key.cubeFace = -1;
        m_Cache[key] = kDefaultContextObject;
    }
    m_BackBufferRegistered = 1;
}

void FramebufferManagerGLES::AttachTexture(const RenderTargetSetup& setup, const RenderSurface& surface,
                                           uint32_t attachment, uint32_t texture, bool multiview)
{
    const GLFunctionTable& gl = m_Api->gl;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t target = DrawTarget();
    int32_t level = setup.mipLevel;
    if (level != 0 && !caps.gl.framebufferFlag)
    {
        LogMessage("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0,
                   kSourcePath, __LINE__, kLogModeWarning);
        level = 0;
    }
    switch (surface.dimension)
    {
    case 4:
        if (setup.depthSlice == -1 && gl.glFramebufferTexture)
            gl.glFramebufferTexture(target, attachment, texture, level);
        else
            gl.glFramebufferTexture2D(target, attachment,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(std::clamp(setup.cubeFace, 0, 5)),
                                      texture, level);
        return;
    case 3:
    case 5:
    case 6:
        if (surface.dimension == 5 && setup.depthSlice == -1 && multiview && caps.gl.hasMultiviewOVR)
        {
            const bool msrtt =
                surface.samples > 1 && caps.hasMultiviewMSRTT && gl.glFramebufferTextureMultisampleMultiviewOVR;
            const auto attach = [&](uint32_t point)
            {
                if (msrtt)
                    gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture, level,
                                                                   surface.samples, 0, surface.depth);
                else if (gl.glFramebufferTextureMultiviewOVR)
                    gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture, level, 0, surface.depth);
            };
            attach(attachment);
            if (attachment == GL_STENCIL_ATTACHMENT)
                attach(GL_DEPTH_STENCIL_ATTACHMENT);
            return;
        }
        if (setup.depthSlice != -1)
            gl.glFramebufferTextureLayer(target, attachment, texture, level, setup.depthSlice);
        else if (gl.glFramebufferTexture)
            gl.glFramebufferTexture(target, attachment, texture, level);
        else
            gl.glFramebufferTextureLayer(target, attachment, texture, level, 0);
        return;
    default:
        if (surface.samples > 1 && caps.hasMultisampledRenderToTexture && gl.glFramebufferTexture2DMultisample)
            gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level, surface.samples);
        else
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
        return;
    }
}

void FramebufferManagerGLES::LabelFramebuffer(const RenderTargetSetup& setup, ContextObjectHandle framebuffer)
{
    char candidate[128] = {};
    bool haveCandidate = false;
    const auto read = [&](const RenderSurface* surface) -> bool
    {
        char text[128] = {};
        int32_t length = 0;
        const RenderSurfaceGLES& gl = AsGLSurface(*surface);
        if (const GLTextureRecord* record = FindTextureRecord(gl.textureID))
            m_Api->GetObjectLabel(kObjectKindTexture, record->texture, int32_t(sizeof(text)), &length, text);
        else if (gl.renderbuffer != 0)
            m_Api->GetObjectLabel(kObjectKindRenderbuffer, gl.renderbuffer, int32_t(sizeof(text)), &length, text);
        text[sizeof(text) - 1] = '\0';
        if (!haveCandidate)
        {
            std::memcpy(candidate, text, sizeof(text));
            haveCandidate = true;
            return true;
        }
        return std::strcmp(candidate, text) == 0;
    };
    const int32_t count = ClampedColorCount(setup.colorCount);
    for (int32_t i = 0; i < count; ++i)
        if (setup.color[i] && !IsDummySurface(setup.color[i]) && !read(setup.color[i]))
            return;
    if (setup.depth && !read(setup.depth))
        return;
    if (!haveCandidate || candidate[0] == '\0')
        return;
    m_Api->SetObjectLabel(kObjectKindFramebuffer, m_Api->ContextObjectName(framebuffer), candidate);
}

ContextObjectHandle FramebufferManagerGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    FramebufferKey key;
    BuildLookupKey(setup, key);
    const Cache::value_type*& slot = m_HitSlots[HitSlot(key)];
    if (slot && SameKey(key, slot->first))
        return slot->second;
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
    {
        slot = &*found;
        return found->second;
    }
    return CreateFramebuffer(setup);
}

ContextObjectHandle FramebufferManagerGLES::CreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKey key = MakeFramebufferKey(setup);
    GLWrapper& api = *m_Api;
    const GLFunctionTable& gl = api.gl;
    const GraphicsCapsGLES& caps = GLCaps();
    const ContextObjectHandle saved = api.GetFramebufferBinding(0);
    const ContextObjectHandle framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    const uint32_t target = DrawTarget();
    bool anyMultiview = false;

    const int32_t count = ClampedColorCount(setup.colorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderSurface* surface = setup.color[i];
        if (!surface || IsDummySurface(surface))
            continue;
        const RenderSurfaceGLES& color = AsGLSurface(*surface);
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + uint32_t(i);
        const GLTextureRecord* record = FindTextureRecord(color.textureID);
        if (record && record->texture != 0 && color.format != 0)
        {
            const bool multiview = (color.flags & kSurfaceFlagVRTexture) != 0;
            AttachTexture(setup, color, attachment, record->texture, multiview);
            anyMultiview = anyMultiview || multiview;
        }
        else
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, color.renderbuffer);
    }

    if (setup.depth && !IsDummySurface(setup.depth))
    {
        const RenderSurfaceGLES& depth = AsGLSurface(*setup.depth);
        const bool stencil = IsStencilFormat(depth.format);
        const GLTextureRecord* record = FindTextureRecord(depth.textureID);
        if (record && record->texture != 0)
        {
            AttachTexture(setup, depth, GL_DEPTH_ATTACHMENT, record->texture, anyMultiview);
            if (stencil && !caps.adrenoDepthCubeQuirk)
            {
                if (depth.stencilRenderbuffer != 0)
                    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                 depth.stencilRenderbuffer);
                else
                    AttachTexture(setup, depth, GL_STENCIL_ATTACHMENT, record->texture, anyMultiview);
            }
            else
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.renderbuffer);
            const uint32_t stencilBuffer =
                stencil ? (depth.stencilRenderbuffer != 0 ? depth.stencilRenderbuffer : depth.renderbuffer) : 0u;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer);
        }
    }

    if (count > 0 && caps.hasDrawBuffers)
    {
        uint32_t buffers[kMaxRenderTargets];
        for (int32_t i = 0; i < count; ++i)
            buffers[i] = !setup.color[i] || IsDummySurface(setup.color[i]) ? uint32_t(GL_NONE)
                                                                           : uint32_t(GL_COLOR_ATTACHMENT0 + i);
        api.SetDrawBuffers(count, buffers);
    }
    else if (count == 0 && caps.framebufferQuirk)
    {
        const uint32_t none = GL_NONE;
        api.SetDrawBuffers(1, &none);
    }
    if (caps.hasDebugLabel)
        LabelFramebuffer(setup, framebuffer);

    api.BindFramebuffer(0, saved);
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

ContextObjectHandle FramebufferManagerGLES::FramebufferForColorSurface(RenderSurface* surface)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = surface;
    setup.colorCount = surface ? 1 : 0;
    setup.cubeFace = -1;
    return GetOrCreateFramebuffer(setup);
}

ContextObjectHandle FramebufferManagerGLES::FramebufferForDepthSurface(RenderSurface* surface)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.depth = surface;
    setup.cubeFace = -1;
    return GetOrCreateFramebuffer(setup);
}

void FramebufferManagerGLES::RequestRenderTargets(const RenderTargetSetup& setup)
{
    if (!m_BackBufferRegistered)
        RegisterBackBuffer();
    ApplyStoreActions();
    m_RequestedSetup = setup;
    m_RequestedSetup.colorCount = ClampedColorCount(setup.colorCount);
    m_RequestedValid = 1;
    if (m_RequestedSetup.color[0] && m_RequestedSetup.color[0]->isBackBuffer)
        m_RequestedSetup.color[0] = &m_BackBufferColor;
    if (m_RequestedSetup.depth && m_RequestedSetup.depth->isBackBuffer)
        m_RequestedSetup.depth = &m_BackBufferDepth;
    m_RequestedPending = 1;
    const RenderSurface* color = m_RequestedSetup.color[0];
    // Both from one local: copying the just-written member stalls on the store.
    const GfxRectInt full = {0, 0, color ? color->width : 0, color ? color->height : 0};
    m_RequestedViewport = full;
    m_RequestedScissor = full;
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_RequestedSetup);
}

void FramebufferManagerGLES::BindPendingTarget()
{
    MakeTargetCurrent(kRequested);
    m_Hooks->ProcessPendingMipmaps();
    bool depthDiscard = false;
    if (m_BoundSetup.depth)
    {
        depthDiscard = m_BoundSetup.depth->loadAction == 2;
        m_BoundSetup.depth->loadAction = 0;
    }
    bool colorDiscard[kMaxRenderTargets] = {};
    const int32_t count = ClampedColorCount(m_BoundSetup.colorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* surface = m_BoundSetup.color[i];
        if (!surface)
            continue;
        colorDiscard[i] = surface->loadAction == 2;
        surface->loadAction = 0;
        if ((surface->flags & kSurfaceFlagMipmaps) && (surface->flags & kSurfaceFlagAutoMips))
            m_Hooks->AppendPendingMipmap(surface);
    }
    const GraphicsCapsGLES& caps = GLCaps();
    if (caps.adrenoQuirks && caps.hasInvalidateFramebuffer)
        InvalidateAttachments(colorDiscard, depthDiscard);
    if (caps.powerVROrMaliQuirks && (colorDiscard[0] || depthDiscard))
    {
        // Clearing what is not needed spares the tile memory a load of the old contents.
        static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        m_Hooks->ClearBoundTarget(colorDiscard[0], depthDiscard, depthDiscard, kBlack, 1.0f, 0);
    }
    m_RequestedPending = 0;
}

inline void FramebufferManagerGLES::ApplyRect(const GfxRectInt& requested, GfxRectInt& bound, bool viewport)
{
    if (SameRect(requested, bound))
        return;
    bound = requested;
    if (viewport)
        m_Api->gl.glViewport(bound.x, bound.y, bound.width, bound.height);
    else
        m_Api->gl.glScissor(bound.x, bound.y, bound.width, bound.height);
}

void FramebufferManagerGLES::MakeTargetCurrent(Target which)
{
    if (which == kBackBuffer)
    {
        m_BoundSetup = m_BackBufferSetup;
        m_BoundFramebuffer = m_DefaultFramebuffer;
    }
    else if (which == kRequested)
    {
        m_BoundSetup = m_RequestedSetup;
        m_BoundFramebuffer = m_RequestedFramebuffer;
    }
    m_BoundValid = 1;
    m_Api->BindFramebuffer(0, m_BoundFramebuffer);
    ApplyRect(m_RequestedViewport, m_BoundViewport, true);
    ApplyRect(m_RequestedScissor, m_BoundScissor, false);
}

void FramebufferManagerGLES::SetViewport(const GfxRectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_RequestedPending)
        ApplyRect(m_RequestedViewport, m_BoundViewport, true);
}

void FramebufferManagerGLES::SetScissorRect(const GfxRectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_RequestedPending)
        ApplyRect(m_RequestedScissor, m_BoundScissor, false);
}

ContextObjectHandle FramebufferManagerGLES::InvalidateBindingCache()
{
    m_RequestedPending = 1;
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);
    m_BoundViewport = {};
    m_BoundScissor = {};
    return m_BoundFramebuffer;
}

void FramebufferManagerGLES::ClearTarget(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    if (GLCaps().powerVROrMaliQuirks && m_RequestedPending &&
        IsFullTarget(m_RequestedViewport, m_RequestedSetup.color[0]))
    {
        // This clear covers the whole target: it replaces the clear that discarding would make.
        if (m_RequestedSetup.color[0])
            m_RequestedSetup.color[0]->loadAction = 0;
        if (m_RequestedSetup.depth)
            m_RequestedSetup.depth->loadAction = 0;
    }
    ApplyPendingTarget();
    const RenderSurface* color0 = m_BoundSetup.color[0];
    const RenderSurface* depthSurface = m_BoundSetup.depth;
    const bool depthUsable = depthSurface && !IsDummySurface(depthSurface);
    const bool clearColor = (flags & 1u) && color0 && !IsDummySurface(color0);
    const bool clearDepth = (flags & 2u) && depthUsable;
    const bool clearStencil = (flags & 4u) && depthUsable &&
                              (depthSurface->isBackBuffer || IsStencilFormat(AsGLSurface(*depthSurface).format));
    m_Hooks->ClearBoundTarget(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

void FramebufferManagerGLES::DiscardSurfaceContents(RenderSurface& surface)
{
    bool inTarget = false;
    if (surface.isColor)
    {
        const int32_t count = ClampedColorCount(m_RequestedSetup.colorCount);
        for (int32_t i = 0; i < count; ++i)
            inTarget = inTarget || m_RequestedSetup.color[i] == &surface;
    }
    else
        inTarget = m_RequestedSetup.depth == &surface;
    surface.storeAction = GLCaps().hasInvalidateFramebuffer && inTarget ? 1 : 0;
    surface.loadAction = GetGraphicsCaps().hasTileBasedGPU ? 2 : 0;
}

void FramebufferManagerGLES::SetTargetDiscardingContents(Target which, bool discard)
{
    RenderTargetSetup setup =
        which == kBackBuffer ? m_BackBufferSetup : (which == kRequested ? m_RequestedSetup : m_BoundSetup);
    if (discard)
    {
        setup.colorLoadAction[0] = 2;
        if (setup.color[0])
            setup.color[0]->loadAction = 2;
        setup.depthLoadAction = 2;
        if (setup.depth)
            setup.depth->loadAction = 2;
    }
    RequestRenderTargets(setup);
}

void FramebufferManagerGLES::InvalidateBackBufferDepth()
{
    if (!GLCaps().hasInvalidateFramebuffer || !SameFramebuffer(m_BoundFramebuffer, m_DefaultFramebuffer))
        return;
    const bool none[kMaxRenderTargets] = {};
    InvalidateAttachments(none, true);
}

void FramebufferManagerGLES::ApplyStoreActions()
{
    bool discard[kMaxRenderTargets] = {};
    bool any = false;
    const int32_t count = ClampedColorCount(m_BoundSetup.colorCount);
    for (int32_t i = 0; i < count; ++i)
        if (RenderSurface* surface = m_BoundSetup.color[i])
        {
            discard[i] = surface->storeAction == 1;
            surface->storeAction = 0;
            any = any || discard[i];
        }
    bool depthDiscard = false;
    if (m_BoundSetup.depth)
    {
        depthDiscard = m_BoundSetup.depth->storeAction == 1;
        m_BoundSetup.depth->storeAction = 0;
    }
    if ((any || depthDiscard) && GLCaps().hasInvalidateFramebuffer)
        InvalidateAttachments(discard, depthDiscard);
}

void FramebufferManagerGLES::InvalidateAttachments(const bool colorFlags[kMaxRenderTargets], bool depthFlag)
{
    if (!GLCaps().hasInvalidateFramebuffer || !m_Api->gl.glInvalidateFramebuffer)
        return;
    GLenum attachments[kMaxRenderTargets + 2];
    GLsizei count = 0;
    if (m_BoundFramebuffer.name == 0)
    {
        const int32_t colors = ClampedColorCount(m_BoundSetup.colorCount);
        for (int32_t i = 0; i < colors; ++i)
            if (colorFlags[i])
                attachments[count++] = GL_COLOR;
        if (depthFlag && m_BoundSetup.depth && IsDepthFormat(AsGLSurface(*m_BoundSetup.depth).format))
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    else
    {
        for (int32_t i = 0; i < kMaxRenderTargets; ++i)
            if (colorFlags[i])
                attachments[count++] = GLenum(GL_COLOR_ATTACHMENT0 + i);
        if (depthFlag)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
    }
    if (count > 0)
        m_Api->gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

FramebufferManagerGLES::Cache::iterator FramebufferManagerGLES::DeleteEntry(Cache::iterator entry)
{
    const GLFunctionTable& gl = m_Api->gl;
    const uint32_t target = DrawTarget();
    m_Api->BindFramebuffer(0, entry->second);
    const FramebufferKey& key = entry->first;
    const uint32_t colors = std::min<uint32_t>(key.colorCount, kMaxRenderTargets);
    for (uint32_t i = 0; i < colors; ++i)
        gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    if (key.hasDepth)
    {
        gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    ContextObjectHandle handle = entry->second;
    ForgetHits();
    m_Api->DeleteFramebuffer(handle, m_DefaultFramebuffer);
    return m_Cache.erase(entry);
}

void FramebufferManagerGLES::Revalidate()
{
    if (!m_BoundValid)
    {
        if (m_RequestedValid)
            MakeTargetCurrent(kRequested);
        else
        {
            MakeTargetCurrent(kBackBuffer);
            RequestRenderTargets(m_BackBufferSetup);
        }
    }
    else if (!m_RequestedValid)
        RequestRenderTargets(m_BackBufferSetup);
}

void FramebufferManagerGLES::OnSurfaceDestroyed(RenderSurface& surface, GLContextRegistry* registry)
{
    if (registry)
        registry->ForgetSurfaceInOtherContexts(surface);
    m_Hooks->RemovePendingMipmap(&surface);
    const ContextObjectHandle saved = m_Api->GetFramebufferBinding(0);
    bool keepSaved = true;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (!it->first.References(surface))
        {
            ++it;
            continue;
        }
        if (SameFramebuffer(it->second, saved))
            keepSaved = false;
        it = DeleteEntry(it);
    }
    if (keepSaved)
        m_Api->BindFramebuffer(0, saved);
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);
    m_RequestedValid = MakeFramebufferKey(m_RequestedSetup).References(surface) ? 0 : 1;
    m_BoundValid = MakeFramebufferKey(m_BoundSetup).References(surface) ? 0 : 1;
    if (!m_RequestedValid)
        LogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                   kSourcePath, __LINE__, kLogModeError);
    Revalidate();
    if (m_DeviceState)
        ReleaseSurfaceGL(*m_DeviceState, surface);
}

namespace
{
// Removes the surface from the setup; false when it was there.
bool RemoveSurface(RenderTargetSetup& setup, const RenderSurface* surface)
{
    bool removed = false;
    int32_t kept = 0;
    const int32_t count = ClampedColorCount(setup.colorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        if (setup.color[i] == surface)
        {
            removed = true;
            continue;
        }
        setup.color[kept++] = setup.color[i];
    }
    for (int32_t i = kept; i < count; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        removed = true;
    }
    return !removed;
}

} // namespace

void FramebufferManagerGLES::ForgetSurface(RenderSurface& head)
{
    m_RequestedValid = RemoveSurface(m_RequestedSetup, &head) ? 1 : 0;
    m_BoundValid = RemoveSurface(m_BoundSetup, &head) ? 1 : 0;
    const RenderSurfaceGLES& surface = AsGLSurface(head);
    if (surface.textureID != 0)
        m_DeferredTextures.push_back(uint32_t(surface.textureID));
    if (surface.renderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface.renderbuffer);
    if (surface.stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface.stencilRenderbuffer);
}

void FramebufferManagerGLES::PurgeDeferredFramebuffers()
{
    for (uint32_t id : m_DeferredTextures)
        for (auto it = m_Cache.begin(); it != m_Cache.end();)
        {
            const FramebufferKey& key = it->first;
            bool match = key.hasDepth && key.depthTexture == id;
            for (uint32_t i = 0; i < std::min<uint32_t>(key.colorCount, kMaxRenderTargets) && !match; ++i)
                match = key.colorTextures[i] == id;
            it = match ? DeleteEntry(it) : std::next(it);
        }
    m_DeferredTextures.clear();
    for (uint32_t renderbuffer : m_DeferredRenderbuffers)
        for (auto it = m_Cache.begin(); it != m_Cache.end();)
        {
            const FramebufferKey& key = it->first;
            bool match = it->second.name != 0 && key.hasDepth &&
                         (key.depthRenderbuffer == renderbuffer || key.stencilRenderbuffer == renderbuffer);
            for (uint32_t i = 0; i < std::min<uint32_t>(key.colorCount, kMaxRenderTargets) && !match; ++i)
                match = it->second.name != 0 && key.colorRenderbuffers[i] == renderbuffer;
            it = match ? DeleteEntry(it) : std::next(it);
        }
    m_DeferredRenderbuffers.clear();
}

void FramebufferManagerGLES::OnContextActivated(RenderSurfaceHandle* colorOut, RenderSurfaceHandle* depthOut)
{
    for (RenderSurfaceGLES* surface : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        std::memset(static_cast<void*>(surface), 0, sizeof(*surface));
        surface->samples = 1;
        surface->dimension = 2;
        surface->isBackBuffer = 1;
    }
    m_BackBufferColor.isColor = 1;
    RebuildBackBufferSetup();
    ForgetHits();
    m_Cache[MakeFramebufferKey(m_BackBufferSetup)] = m_DefaultFramebuffer;
    UpdateBackBufferSize();
    if (colorOut)
        *colorOut = &m_BackBufferColor;
    if (depthOut)
        *depthOut = &m_BackBufferDepth;

    m_RequestedPending = 1;
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);
    m_BoundViewport = {};
    m_BoundScissor = {};
    Revalidate();
    PurgeDeferredFramebuffers();
}

void FramebufferManagerGLES::SetBackBufferSurfaces(const RenderSurface& color, const RenderSurface& depth)
{
    std::memcpy(static_cast<void*>(&m_BackBufferColor), &AsGLSurface(color), sizeof(m_BackBufferColor));
    std::memcpy(static_cast<void*>(&m_BackBufferDepth), &AsGLSurface(depth), sizeof(m_BackBufferDepth));
    RebuildBackBufferSetup();
    const ContextObjectHandle framebuffer = GetOrCreateFramebuffer(m_BackBufferSetup);
    ForgetHits();
    m_Cache[MakeFramebufferKey(m_BackBufferSetup)] = framebuffer;
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferManagerGLES::UpdateBackBufferSize()
{
    if (const ScreenManagerLinux* screen = GetScreenManager())
    {
        m_BackBufferColor.width = m_BackBufferDepth.width = screen->GetWidth();
        m_BackBufferColor.height = m_BackBufferDepth.height = screen->GetHeight();
    }
}

void FramebufferManagerGLES::ResetFramebufferCache()
{
    ForgetHits();
    m_Cache.clear();
    m_BackBufferRegistered = 0;
    RegisterBackBuffer();
    // The programs and buffers died with the context's objects: forgotten, not deleted, so that no
    // name of the new context is deleted by mistake.
    m_BlitShader.Forget();
}
