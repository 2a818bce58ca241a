#pragma once

// The framebuffer layer of one GL context: framebuffer objects are not shared between contexts, so each
// context keeps a cache of the ones it made, keyed by the surfaces attached. It remembers the render
// target the engine asked for (bound lazily, when something draws, clears, reads or resolves) and the
// one bound in GL, applies load and store actions, caches viewport and scissor, and drops framebuffers
// whose surfaces are destroyed, at once in this context and on the next activation in the others.
// Device thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/BlitShader.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"

#include <cstdint>
#include <map>

class GLContextRegistry;
struct GLContextRecord;

struct FramebufferKey
{
    uint32_t colorCount;
    uint32_t colorTextures[kMaxRenderTargets];
    uint32_t colorRenderbuffers[kMaxRenderTargets];
    uint32_t depthTexture;
    uint32_t depthRenderbuffer;
    uint32_t stencilRenderbuffer;
    int32_t mipLevel;
    int32_t depthSlice;
    int32_t cubeFace;
    uint8_t hasDepth;

    // Counts, ids and names as unsigned values; mip level, slice and face as signed ones. Inline: the
    // cache's every lookup runs it a handful of times.
    bool operator<(const FramebufferKey& other) const;
    bool operator==(const FramebufferKey& other) const { return !(*this < other) && !(other < *this); }
    // The key names the surface among its colour or depth attachments.
    bool References(const RenderSurface& surface) const;
};

inline bool FramebufferKey::operator<(const FramebufferKey& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    const uint32_t count = colorCount < uint32_t(kMaxRenderTargets) ? colorCount : uint32_t(kMaxRenderTargets);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (colorTextures[i] != other.colorTextures[i])
            return colorTextures[i] < other.colorTextures[i];
        if (colorRenderbuffers[i] != other.colorRenderbuffers[i])
            return colorRenderbuffers[i] < other.colorRenderbuffers[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != other.depthRenderbuffer)
            return depthRenderbuffer < other.depthRenderbuffer;
        if (depthTexture != other.depthTexture)
            return depthTexture < other.depthTexture;
        if (stencilRenderbuffer != other.stencilRenderbuffer)
            return stencilRenderbuffer < other.stencilRenderbuffer;
    }
    if (mipLevel != other.mipLevel)
        return mipLevel < other.mipLevel;
    if (depthSlice != other.depthSlice)
        return depthSlice < other.depthSlice;
    return cubeFace < other.cubeFace;
}

// Built from a setup: every field zero first, colour count 0 for a single dummy colour surface, depth
// fields only for a depth surface that is not a dummy. Colour counts above 8 are clamped.
FramebufferKey MakeFramebufferKey(const RenderTargetSetup& setup);

// What the framebuffer layer needs of the device: its clear routine and its list of surfaces whose
// mipmaps are generated once they have been rendered.
class IFramebufferDeviceHooks
{
public:
    virtual ~IFramebufferDeviceHooks() = default;
    virtual void ClearBoundTarget(bool clearColor, bool clearDepth, bool clearStencil, const float color[4],
                                  float depth, int32_t stencil) = 0;
    virtual void AppendPendingMipmap(RenderSurface*) {}
    virtual void ProcessPendingMipmaps() {}
    virtual void RemovePendingMipmap(RenderSurface*) {}
};

// The clear routine through the wrapper, with an empty mipmap list.
IFramebufferDeviceHooks& DefaultFramebufferDeviceHooks();

class FramebufferManagerGLES
{
public:
    // Which setup MakeTargetCurrent and SetTargetDiscardingContents use.
    enum Target : int32_t
    {
        kBackBuffer = 0,
        kRequested = 1,
        kBound = 2,
    };

    FramebufferManagerGLES(GLContextRecord* owner, GLWrapper* api);
    ~FramebufferManagerGLES();
    FramebufferManagerGLES(const FramebufferManagerGLES&) = delete;
    FramebufferManagerGLES& operator=(const FramebufferManagerGLES&) = delete;

    void SetDeviceHooks(IFramebufferDeviceHooks* hooks) { m_Hooks = hooks ? hooks : &DefaultFramebufferDeviceHooks(); }
    void SetDeviceState(DeviceStateGLES* state) { m_DeviceState = state; }

    void RequestRenderTargets(const RenderTargetSetup& setup);
    // Binds the requested target when it is pending. Inline: the common case is nothing to do.
    void ApplyPendingTarget()
    {
        if (m_RequestedPending)
            BindPendingTarget();
    }
    void MakeTargetCurrent(Target which);
    ContextObjectHandle GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    ContextObjectHandle FramebufferForColorSurface(RenderSurface* surface);
    ContextObjectHandle FramebufferForDepthSurface(RenderSurface* surface);
    void SetViewport(const GfxRectInt& rect);
    void SetScissorRect(const GfxRectInt& rect);
    ContextObjectHandle InvalidateBindingCache();
    // flags: 1 colour, 2 depth, 4 stencil.
    void ClearTarget(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void DiscardSurfaceContents(RenderSurface& surface);
    void SetTargetDiscardingContents(Target which, bool discard);
    void InvalidateBackBufferDepth();
    void ApplyStoreActions();
    void InvalidateAttachments(const bool colorFlags[kMaxRenderTargets], bool depthFlag);
    void OnSurfaceDestroyed(RenderSurface& surface, GLContextRegistry* registry);
    void ForgetSurface(RenderSurface& surface);
    void PurgeDeferredFramebuffers();
    void OnContextActivated(RenderSurfaceHandle* colorOut, RenderSurfaceHandle* depthOut);
    void SetBackBufferSurfaces(const RenderSurface& color, const RenderSurface& depth);
    void UpdateBackBufferSize();
    void ResetFramebufferCache();
    void RegisterBackBuffer();

    const RenderTargetSetup& RequestedSetup() const { return m_RequestedSetup; }
    const RenderTargetSetup& BoundSetup() const { return m_BoundSetup; }
    const RenderTargetSetup& BackBufferSetup() const { return m_BackBufferSetup; }
    ContextObjectHandle RequestedFramebuffer() const { return m_RequestedFramebuffer; }
    ContextObjectHandle BoundFramebuffer() const { return m_BoundFramebuffer; }
    ContextObjectHandle DefaultFramebuffer() const { return m_DefaultFramebuffer; }
    const GfxRectInt& RequestedViewport() const { return m_RequestedViewport; }
    const GfxRectInt& RequestedScissor() const { return m_RequestedScissor; }
    bool IsPending() const { return m_RequestedPending != 0; }
    bool IsRequestedValid() const { return m_RequestedValid != 0; }
    bool IsBoundValid() const { return m_BoundValid != 0; }
    size_t CacheSize() const { return m_Cache.size(); }
    // Cache entries found before are remembered in 2^kHitSlotBits slots.
    static constexpr uint32_t kHitSlotBits = 8;
    size_t DeferredCount() const { return m_DeferredTextures.size() + m_DeferredRenderbuffers.size(); }
    RenderSurfaceGLES& BackBufferColor() { return m_BackBufferColor; }
    RenderSurfaceGLES& BackBufferDepth() { return m_BackBufferDepth; }
    BlitShader& GetBlitShader() { return m_BlitShader; }
    GLContextRecord* Owner() const { return m_Owner; }
    IFramebufferDeviceHooks& Hooks() const { return *m_Hooks; }

private:
    using Cache = std::map<FramebufferKey, ContextObjectHandle, std::less<FramebufferKey>,
                           LabelledStlAllocator<std::pair<const FramebufferKey, ContextObjectHandle>, kLabelGfxDevice>>;

    void BindPendingTarget();
    // The cache's miss, kept apart so that the lookup stays small.
    __attribute__((noinline)) ContextObjectHandle CreateFramebuffer(const RenderTargetSetup& setup);
    void RebuildBackBufferSetup();
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurface& surface, uint32_t attachment,
                       uint32_t texture, bool multiview);
    void LabelFramebuffer(const RenderTargetSetup& setup, ContextObjectHandle framebuffer);
    // Detaches everything of the entry, deletes its framebuffer (the default one takes its bindings) and
    // erases it; returns the next entry.
    Cache::iterator DeleteEntry(Cache::iterator entry);
    // After the bound or requested target lost a surface: back to a valid target.
    void Revalidate();
    void ApplyRect(const GfxRectInt& requested, GfxRectInt& bound, bool viewport);

    Cache m_Cache;
    RenderTargetSetup m_BackBufferSetup;
    RenderTargetSetup m_BoundSetup;
    ContextObjectHandle m_BoundFramebuffer;
    GfxRectInt m_BoundViewport;
    GfxRectInt m_BoundScissor;
    uint8_t m_BoundValid;
    RenderTargetSetup m_RequestedSetup;
    ContextObjectHandle m_RequestedFramebuffer;
    GfxRectInt m_RequestedViewport;
    GfxRectInt m_RequestedScissor;
    uint8_t m_RequestedValid;
    uint8_t m_RequestedPending;
    GLContextRecord* m_Owner;
    GLWrapper* m_Api;
    BlitShader m_BlitShader;
    ContextObjectHandle m_DefaultFramebuffer;
    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
    dynamic_array<uint32_t> m_DeferredTextures;
    dynamic_array<uint32_t> m_DeferredRenderbuffers;
    uint8_t m_BackBufferRegistered;
    IFramebufferDeviceHooks* m_Hooks;
    DeviceStateGLES* m_DeviceState;
    // Entries found before, by a hash of their key: a hit compares one key instead of walking the tree.
    // Emptied whenever the cache changes.
    void ForgetHits();
    const Cache::value_type* m_HitSlots[1u << kHitSlotBits];
};
