#pragma once

// The back-end device for OpenGL ES 2.0 to 3.1 and desktop OpenGL core 3.2 to 4.5 (renderers 8, 11 and
// 17). It is made on the master GL context, loads every entry point by name, detects the capabilities,
// applies the default GL state and announces itself to native plug-ins; it lives until graphics shut
// down, and answers the window layer's finish, clear and bind of the default framebuffer while it lives.
// Operations whose GL bodies have not arrived yet keep a neutral body (noted beside each).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <cstdint>
#include <vector>

struct GLContext;

// The per-context objects of the framebuffer layer: the default framebuffer and one vertex array object
// per GL context (core contexts draw nothing without one).
class GLContextRegistry : public IGLFramebufferLayer
{
public:
    explicit GLContextRegistry(GLWrapper& api) : m_Api(api) {}
    ~GLContextRegistry() override;
    ContextObjectHandle GetDefaultFramebuffer() override { return kDefaultContextObject; }
    ContextObjectHandle GetContextVertexArray() override;
    // Deletes the vertex arrays of the current context (the others died with their contexts).
    void Clear();

private:
    GLWrapper& m_Api;
    std::vector<ContextObjectHandle> m_VertexArrays;
};

// The device-level state shadow, published for the GL code.
struct DeviceStateGLES
{
    GLWrapper* api = nullptr;
    uint8_t drawStateChanged = 0;
    struct TextureUnit
    {
        uint32_t texture;
        uint32_t samplerKey;
        uint32_t target;
    } textureUnits[32] = {};
    // GL sampler objects by sampler key (0: none made yet).
    uint32_t samplerSlots[512] = {};
    GfxRectInt viewport = {};
    GfxRectInt scissor = {};
    int32_t stencilReference = 0;
    bool invertedWinding = false;
    bool scissorEnabled = false;
    bool requestedSRGBWrite = false;
    bool appliedSRGBWrite = false;
    int32_t randomWriteTargetIndex = -1;
    uint32_t randomWriteTextures[8] = {};
    uint32_t randomWriteBuffers[8] = {};
    uint64_t lastBarrierStamps[13] = {};
    uint64_t barrierStampCounter = 1;
    uint32_t pendingBarrierBits = 0;
    uint32_t relevantBarrierBits = 0;
    // Set by the render-target change when an active colour surface is linear; with the restricting
    // capability it keeps sRGB writes off.
    bool linearTargets = false;
    // The depth, stencil, blend and raster caches, their defaults and the objects applied last.
    GLStateObjects stateObjects;
    UniformBufferCache uniformBuffers;
};
DeviceStateGLES* CurrentDeviceStateGLES();

// The second half of a device state reset: the default GL state on the current context, then the
// default state objects recorded as current (GL already holds what they describe) and scissoring off.
void ApplyDefaultStateObjects(GLContextRegistry& registry, DeviceStateGLES& state);

// A surface made without GL objects (creation flag 0x40): nothing is attached or written for it.
inline bool IsDummySurface(RenderSurfaceHandle surface)
{
    return surface && (surface->flags & kRenderSurfaceCreationFailed) != 0;
}

// The windows and GL contexts of the further displays: one entry per display the platform knows, which
// gets its window and context when its display is taken into use.
class DisplayContexts
{
public:
    DisplayContexts() = default;
    ~DisplayContexts() { Clear(); }
    DisplayContexts(const DisplayContexts&) = delete;
    DisplayContexts& operator=(const DisplayContexts&) = delete;

    // To the platform's display count: new entries are empty, entries past it are destroyed.
    void Resize();
    // Destroys every entry and frees the list.
    void Clear();
    uint32_t Count() const { return m_Entries.size(); }
    const DisplayWindow& operator[](uint32_t index) const { return m_Entries[index]; }

private:
    dynamic_array<DisplayWindow> m_Entries;
};

class GfxDeviceGLES : public GfxRealDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Fails (false, nothing else changed) only without a master context.
    virtual bool Init(int32_t level);                        // 236
    virtual bool RecreateAfterContextLoss() { return true; } // 237

    GLWrapper& GetWrapper() { return m_Api; }
    DeviceStateGLES& GetDeviceState() { return m_DeviceState; }
    GLContextRegistry* GetContextRegistry() { return m_ContextRegistry; }
    DisplayContexts& GetDisplayContexts() { return m_DisplayContexts; }
    GLStateObjects& GetStateObjects() { return m_DeviceState.stateObjects; }
    UniformBufferCache& GetUniformBuffers() { return m_DeviceState.uniformBuffers; }
    ComputeBufferMapGLES& GetComputeBuffers() { return m_ComputeBuffers; }
    // The buffers whose counters live in the shared counter buffer, by slot.
    GfxBufferGLES** GetSharedCounterOwners() { return m_SharedCounterOwners; }
    // What the state setters read of the render targets and the base.
    GLStateContext MakeStateContext();

    void InvalidateState() override;
    // GL errors raised around a native plug-in event are reported; the plug-in may have changed any GL
    // state, so the default state is applied again afterwards.
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    int32_t GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetViewport(const GfxRectInt& rect) override;
    GfxRectInt GetViewport() const override { return m_DeviceState.viewport; }
    void SetScissorRect(const GfxRectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_DeviceState.scissorEnabled; }
    GfxRectInt GetScissorRect() const override { return m_DeviceState.scissor; }
    void SetActiveContext(void* context) override;
    void FinishRendering() override { m_Api.Finish(); }
    void Flush() override { m_Api.Flush(); }

    DeviceBlendState* CreateBlendState(const GfxBlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const GfxDepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const GfxStencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const GfxRasterStateDesc& desc) override;
    // A dummy first colour surface gets the object with its masks 0, a dummy depth surface the default
    // depth object; global biases and a forced cull mode give the matching raster object. Setting the
    // object applied last costs a comparison, inline.
    void SetBlendState(const DeviceBlendState* state) override
    {
        if (!state || state != m_DeviceState.stateObjects.CurrentBlend() ||
            IsDummySurface(GetActiveRenderColorSurface(0)))
            ApplyBlendState(state);
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        if (!state || state != m_DeviceState.stateObjects.CurrentRaster() || m_State.globalDepthBias != 0.0f ||
            m_State.globalSlopeDepthBias != 0.0f || m_State.forcedCullMode != -1)
            ApplyRasterState(state);
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        if (!state || state != m_DeviceState.stateObjects.CurrentDepth() ||
            IsDummySurface(GetActiveRenderDepthSurface()))
            ApplyDepthState(state);
    }
    void SetStencilState(const DeviceStencilState* state, int32_t reference) override
    {
        if (!state || state != m_DeviceState.stateObjects.CurrentStencil() ||
            reference != m_DeviceState.stateObjects.CurrentStencilReference())
            ApplyStencilState(state, reference);
    }
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() const override;
    // Front faces are clockwise when neither or both of inverted culling and negative-scale winding hold.
    void SetInvertCulling(bool enable) override;
    void SetForcedCullMode(int32_t mode) override;
    void SetNegativeScaleWinding(bool negative) override;
    void UpdateConstantBuffer(int32_t name, int32_t size, const void* data) override;

    // Textures, draws, render surfaces, frames and read-backs: neutral bodies until their GL forms arrive.
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxSamplerDesc&) override {}
    void SetShaderPropertiesShared(const ShaderPropertyTable*) override {}
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(SubProgram*) override {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer*, const void*, size_t) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;
    // One declaration object per distinct layout, looked up from any thread.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return m_VertexDeclarations.GetVertexDeclaration(layout);
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle) override {}
    // Final: the state setters read them on every call.
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t) const final { return m_BackBufferColor; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const final { return m_BackBufferDepth; }
    int32_t GetActiveRenderTargetCount() const final { return 1; }
    size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurface); }
    bool CreateColorSurfacePlatform(RenderSurface&, int32_t) override { return false; }
    bool CreateDepthSurfacePlatform(RenderSurface&, int32_t) override { return false; }
    void DestroyRenderSurfacePlatform(RenderSurface&) override {}
    void UploadTexture2D(TextureID, int32_t, const void*, size_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureID, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t) override
    {
    }
    void UploadTextureCube(TextureID, const void*, int32_t, uint32_t, size_t, int32_t, int32_t, int32_t) override {}
    void UploadTexture3D(TextureID, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    int32_t GetPresentMode() const override { return 0; }
    void BeginFrame() override { m_State.insideFrame = true; }
    void EndFrame() override
    {
        m_State.insideFrame = false;
        m_Api.ClearFrameFinishMarker();
        // Between frames no render job looks declarations up: the new ones join the lock-free map.
        m_VertexDeclarations.PublishPending();
    }
    void PresentFramePlatform() override {}
    bool IsValidState() override { return true; }
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(GfxImage&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    void SetRenderTargetsImpl(const RenderTargetSetup&) override {}

private:
    // What the window layer asks of the device, installed while an initialised device lives.
    class WindowDevice : public IGLWindowDevice
    {
    public:
        explicit WindowDevice(GfxDeviceGLES& device) : m_Device(device) {}
        void Finish() override;
        // Write masks and scissoring are opened for the clear alone and put back afterwards.
        void ClearDefaultFramebuffer(const float color[4]) override;
        void BindDefaultFramebuffer() override;
        // The blit reads the GL record of a render surface, which the render-surface layer brings; until
        // then nothing is drawn.
        void BlitToDefaultFramebuffer(RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) override {}
        // The buffer pool learns that a frame was presented.
        void EndOfPresent() override;

    private:
        GfxDeviceGLES& m_Device;
    };

    void ResetDeviceState();
    void ApplyBlendState(const DeviceBlendState* state);
    void ApplyRasterState(const DeviceRasterState* state);
    void ApplyDepthState(const DeviceDepthState* state);
    void ApplyStencilState(const DeviceStencilState* state, int32_t reference);

    GLContextRegistry* m_ContextRegistry;
    GLWrapper m_Api;
    DeviceStateGLES m_DeviceState;
    DisplayContexts m_DisplayContexts;
    WindowDevice m_WindowDevice;
    ComputeBufferMapGLES m_ComputeBuffers;
    GfxBufferGLES* m_SharedCounterOwners[kSharedCounterSlots];
    VertexDeclarationCacheGLES m_VertexDeclarations;
    bool m_Initialised;
};

// The initialised GL device, null when none lives.
GfxDeviceGLES* CurrentGfxDeviceGLES();

// The factory for renderers 8, 11 and 17: the forced context level when one was given, else the
// renderer's default. Null (nothing left behind) when the device cannot initialise.
GfxDevice* CreateGfxDeviceGLES(int32_t renderer);
// Installs the factory with renderer selection.
void RegisterGfxDeviceGLES();
