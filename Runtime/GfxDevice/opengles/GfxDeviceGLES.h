#pragma once

// The back-end device for OpenGL ES 2.0 to 3.1 and desktop OpenGL core 3.2 to 4.5 (renderers 8, 11 and
// 17). It is made on the master GL context, loads every entry point by name, detects the capabilities,
// applies the default GL state and announces itself to native plug-ins; it lives until graphics shut
// down, and answers the window layer's finish, clear and bind of the default framebuffer while it lives.
// Operations whose GL bodies have not arrived yet keep a neutral body (noted beside each).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ComputeBufferRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/UniformBufferCache.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"
#include "Runtime/Graphics/Image/ImageSpan.h"
#include "Runtime/Platform/Linux/Window/Displays.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"

#include <cstdint>
#include <vector>

struct GLContext;
struct DataBufferGLES;
class GpuProgramGLES;
class GpuProgramParameters;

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
    // Opens the window and context of an active display not yet in use; false when either fails (the
    // entry is then left empty).
    bool Activate(int32_t display);
    // The entry's context current with its viewport; nothing for an index outside the list or an entry
    // without a window.
    void MakeCurrent(GfxDeviceGLES& device, int32_t display);
    // Swaps every window; when any was presented the current context is activated again.
    void PresentAll();
    uint32_t Count() const { return m_Entries.size(); }
    const DisplayWindow& operator[](uint32_t index) const { return m_Entries[index]; }

private:
    dynamic_array<DisplayWindow> m_Entries;
};

// The image ReadbackImage writes into: a span of the engine's image layer.
struct GfxImage : ImageSpan
{
    using ImageSpan::ImageSpan;
    GfxImage(const ImageSpan& span) : ImageSpan(span) {}
};

class GfxDeviceGLES : public GfxRealDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Fails (false, nothing else changed) only without a master context.
    virtual bool Init(int32_t level); // 236
    // Every GL object is gone: pooled buffers are forgotten, resources reloaded, per-context objects
    // rebuilt, and the state shadow reset.
    virtual bool RecreateAfterContextLoss(); // 237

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
    void SetWorldMatrix(const Matrix4x4f& matrix) override;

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
    // Each binding's texture on its unit without a sampler object; an id without a record binds 0.
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    // Dimensions outside 2 ... 6 are ignored.
    void SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler) override;
    void SetShaderPropertiesShared(const ShaderPropertyTable* properties) override;
    bool IsShaderActive(int32_t stage) const override { return stage == 0 && m_CurrentProgram != nullptr; }
    void DestroySubProgram(SubProgram*) override {}
    void DestroyGpuProgram(GpuProgram* program) override;
    // The current program's flag of a stage slot (0 ... 5); 0 without a program or outside the slots.
    uint8_t GetProgramStageFlag(int32_t index) const;
    void RenderTargetBarrier() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    int32_t GetDefaultRenderTextureFormat() const override;
    int32_t GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override { return GetNativeVertexBufferPointer(buffer); }
    void* GetNativeComputeBufferPointer(ComputeBufferID id) override;
    GfxBuffer* FindBufferByNativeHandle(uintptr_t handle) const { return m_BufferRegistry.FindByNativeHandle(handle); }
    bool InitializeDisplay(int32_t display) override { return m_DisplayContexts.Activate(display); }
    bool SetActiveDisplay(int32_t display) override
    {
        m_DisplayContexts.MakeCurrent(*this, display);
        return true;
    }
    // The current context made current again, without telling the device.
    void ReactivateCurrentContext();
    uint32_t PendingMipmapCount() const { return m_PendingMipmaps.size(); }
    void SetShaders(const GfxPassPrograms& programs) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    // Null when the driver refuses the mapping; EndBufferWrite then uploads nothing.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // One declaration object per distinct layout, looked up from any thread.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return m_VertexDeclarations.GetVertexDeclaration(layout);
    }
    // A range whose indices run past the index buffer is skipped with an error.
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                     const GfxDrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t channels, int32_t topology,
                             ComputeBufferID arguments, uint32_t offset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t offset) override;
    // What CreateDynamicGeometryBuffer makes the dynamic geometry buffer with.
    struct DynamicGeometryParams
    {
        int32_t writeMode;
        uint32_t vertexChunkBytes;
        uint32_t indexChunkBytes;
    };
    static DynamicGeometryParams GetDynamicGeometryParams();
    // The program SetShaders made current (null: none).
    GpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }
    // The built-in matrices the current program declares, by slot: where each is written before a draw.
    struct BuiltinMatrixBinding
    {
        bool active;
        BuiltinMatrixSlot descriptor;
        // The uniform buffer of the block that holds it; -1 for a plain uniform.
        int32_t buffer;
    };
    const BuiltinMatrixBinding& GetBuiltinMatrixBinding(int32_t slot) const { return m_BuiltinBindings[slot]; }
    // Warnings, and nothing resolved, for surfaces that are not colour or a destination without a texture.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // The bound target's depth copied into the depth surface; the colour surface is not used.
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle surface) override;
    // Final: the state setters read them on every call. They answer from the requested target of the
    // current context's framebuffer layer.
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const final
    {
        if (!m_Framebuffers)
            return index == 0 ? m_BackBufferColor : nullptr;
        return uint32_t(index) < uint32_t(kMaxRenderTargets) ? m_Framebuffers->RequestedSetup().color[index] : nullptr;
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const final
    {
        return m_Framebuffers ? m_Framebuffers->RequestedSetup().depth : m_BackBufferDepth;
    }
    int32_t GetActiveRenderTargetCount() const final
    {
        return m_Framebuffers ? m_Framebuffers->RequestedSetup().colorCount : 1;
    }
    size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurfaceGLES); }
    bool CreateColorSurfacePlatform(RenderSurface& surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface& surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface& surface) override;
    // An alias that took a texture id of its own (the record copy keeps the shared GL objects): it holds
    // one more reference to them, and its id names the same GL texture. The plain record copy stays the
    // base's, because the back-buffer copies it also makes are never destroyed.
    void UpdateAliasedRenderSurface(RenderSurface& surface, TextureID previous) override;
    // The current context's framebuffer layer (null before Init).
    FramebufferManagerGLES* GetFramebuffers() { return m_Framebuffers; }
    // Formats are graphics formats; data shorter than the size the levels need is refused with an error.
    void UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, uint32_t flags, int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID id, const void* data, int32_t mip, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t format, int32_t colorSpace) override;
    // The faces of a cube of `faceSize` pixels lie size / 6 bytes apart.
    void UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t flags, size_t size,
                           int32_t format, int32_t mipCount, int32_t colorSpace) override;
    void UploadTexture3D(TextureID id, const void* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         int32_t format, int32_t mipCount, uint32_t flags) override;
    // Sizes are per slice (per face for cube arrays).
    void UploadTexture2DArray(TextureID id, const void* data, size_t sliceSize, int32_t width, int32_t height,
                              int32_t slices, int32_t format, int32_t mipCount, uint32_t flags,
                              int32_t colorSpace) override;
    void UploadTextureCubeArray(TextureID id, const void* data, size_t faceSize, int32_t width, int32_t height,
                                int32_t cubes, int32_t format, int32_t mipCount, uint32_t flags,
                                int32_t colorSpace) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID id) override;
    void GenerateRenderTextureMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x, int32_t y,
                           int32_t width, int32_t height, TextureID destination, int32_t destinationElement,
                           int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    TileSize CreateSparseTexture(TextureID id, int32_t width, int32_t height, int32_t format,
                                 int32_t mipCount) override;
    void UploadSparseTextureTile(TextureID id, int32_t tileX, int32_t tileY, int32_t mip, const void* data, size_t size,
                                 int32_t rowBytes) override;
    void* GetNativeTexturePointer(TextureID id) override;
    void SetTextureName(TextureID id, const char* name) override;
    // The back end's flag the player loop reads: 0, as the null device (presents at the later point).
    int32_t GetPresentMode() const override { return 0; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFramePlatform() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    // The ownership pair of the device interface, with their answers.
    void AcquireThreadOwnership() override { TryAcquireThreadOwnership(); }
    void ReleaseThreadOwnership() override { TryReleaseThreadOwnership(); }
    bool TryAcquireThreadOwnership();
    bool TryReleaseThreadOwnership();
    // The default framebuffer's pixels as RGBA8.
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination) override;
    // Clipped to the image; false, with an error, when nothing of it lies inside.
    bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX,
                       int32_t destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;

    // Resolves and grabs of the bound target.
    int32_t CopyingFormat(const RenderSurface& surface) const;
    bool NeedsResolve(const RenderSurface& source, const RenderSurface* destination) const;
    void ResolveInto(FramebufferManagerGLES& manager, RenderSurface& destination, RenderSurface& source);
    RenderSurface* CreateResolveSurface(FramebufferManagerGLES& manager, RenderSurface& source,
                                        const RenderSurface* destination);
    void ResolveColorSurfaceGLES(FramebufferManagerGLES& manager, RenderSurface& source, RenderSurface& destination);
    // Nothing without framebuffer blits; the bound target stays bound with its viewport and scissor.
    void ResolveDepth(FramebufferManagerGLES& manager, RenderSurface& destination);
    // The back buffer's framebuffer (the off-screen surfaces standing in for it, once they are set) into
    // the window's own framebuffer: a plain copy at one size, else stretched with linear filtering.
    // Nothing while the back buffer is the window's framebuffer itself.
    void BlitBackBuffer(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
    void GrabIntoTexture(FramebufferManagerGLES& manager, RenderSurface& destination, int32_t x, int32_t y,
                         int32_t width, int32_t height);
    bool ReadbackToImage(FramebufferManagerGLES& manager, const ImageSpan& image, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t destinationX, int32_t destinationY);
    // Temporary resolve surfaces made so far (they never outlive one grab or read-back).
    uint32_t ResolveSurfacesMade() const { return m_ResolveSurfacesMade; }
    void BeforeDrawCall() override;
    // The dynamic geometry buffer of the base arrives with the renderers; until then there is none.
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    // The same setup as the requested one changes nothing unless the force flag is set.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    static constexpr uint32_t kRenderTargetForceFlag = 0x10;
    static bool SameRenderTargets(const RenderTargetSetup& a, const RenderTargetSetup& b);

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
        // The source is the surface the back buffer's framebuffer holds (behind the threaded client the
        // handle is the client's record), so the back buffer's framebuffer is what is blitted.
        void BlitToDefaultFramebuffer(RenderSurfaceHandle source, int32_t sourceWidth, int32_t sourceHeight,
                                      int32_t targetWidth, int32_t targetHeight) override;
        // The buffer pool learns that a frame was presented.
        void EndOfPresent() override;

    private:
        GfxDeviceGLES& m_Device;
    };

    // The framebuffer layer's view of the device: its clear routine.
    class FramebufferHooks : public IFramebufferDeviceHooks
    {
    public:
        explicit FramebufferHooks(GfxDeviceGLES& device) : m_Device(device) {}
        void ClearBoundTarget(bool clearColor, bool clearDepth, bool clearStencil, const float color[4], float depth,
                              int32_t stencil) override;
        void AppendPendingMipmap(RenderSurface* surface) override;
        void ProcessPendingMipmaps() override;
        void RemovePendingMipmap(RenderSurface* surface) override;

    private:
        GfxDeviceGLES& m_Device;
    };

    void ResetDeviceState();
    // The GL storage of a buffer holding at least the bytes and not in use by the GPU, taken from the pool
    // when needed; usage kind 3 has its storage ensured.
    DataBufferGLES* EnsureWritableStorage(GfxBufferGLES& buffer, uint32_t bytes);
    void DrawGeometryShaderCheck(int32_t topology);
    GLTextureRecord* PrepareUpload(TextureID id, uint32_t target);
    enum class CopyKind
    {
        kWhole,
        kElement,
        kRegion,
    };
    void CopyTextureGL(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                       TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                       int32_t destinationY, int32_t width, int32_t height, CopyKind kind);
    void IssueTextureBarrier(TextureID texture, int32_t slot, uint32_t bit);
    void DestroyResolveSurface(FramebufferManagerGLES& manager, RenderSurface* surface, ContextObjectHandle savedDraw);
    void IssueBarriers();
    // The six per-draw matrices the current program declares, into their uniform blocks or uniforms.
    void WriteBuiltinMatrices();
    void ApplyBlendState(const DeviceBlendState* state);
    void ApplyRasterState(const DeviceRasterState* state);
    void ApplyDepthState(const DeviceDepthState* state);
    void ApplyStencilState(const DeviceStencilState* state, int32_t reference);

    GLContextRegistry* m_ContextRegistry;
    GLWrapper m_Api;
    DeviceStateGLES m_DeviceState;
    DisplayContexts m_DisplayContexts;
    WindowDevice m_WindowDevice;
    FramebufferHooks m_FramebufferHooks;
    FramebufferManagerGLES* m_Framebuffers;
    ComputeBufferMapGLES m_ComputeBuffers;
    ComputeBufferRegistry m_BufferRegistry;
    dynamic_array<RenderSurface*> m_PendingMipmaps{kLabelDynamicArray};
    GfxBufferGLES* m_SharedCounterOwners[kSharedCounterSlots];
    VertexDeclarationCacheGLES m_VertexDeclarations;
    GpuProgramGLES* m_CurrentProgram = nullptr;
    bool m_ReportedIndexOverrun = false;
    uint32_t m_ResolveSurfacesMade = 0;
    dynamic_array<uint8_t> m_ParameterScratch{kLabelGfxDevice};
    const GpuProgramParameters* m_CurrentParameters = nullptr;
    BuiltinMatrixBinding m_BuiltinBindings[kBuiltinMatrixSlotCount] = {};
    bool m_Initialised;
};

// The initialised GL device, null when none lives.
GfxDeviceGLES* CurrentGfxDeviceGLES();

// The factory for renderers 8, 11 and 17: the forced context level when one was given, else the
// renderer's default. Null (nothing left behind) when the device cannot initialise.
GfxDevice* CreateGfxDeviceGLES(int32_t renderer);
// Installs the factory with renderer selection.
void RegisterGfxDeviceGLES();
