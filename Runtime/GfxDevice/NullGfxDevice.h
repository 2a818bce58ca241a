#pragma once

// Renderer 4: a complete device that accepts every call, hands out placeholder objects and draws
// nothing, so the player runs without a GPU (batch mode, servers) while the engine keeps working.

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxRealDevice
{
public:
    NullGfxDevice();
    ~NullGfxDevice() override;

    void Clear(uint32_t, const float*, float, uint32_t) override {}
    void SetInvertProjectionMatrix(bool) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendStateDesc&) override;
    DeviceDepthState* CreateDepthState(const GfxDepthStateDesc&) override;
    DeviceStencilState* CreateStencilState(const GfxStencilStateDesc&) override;
    DeviceRasterState* CreateRasterState(const GfxRasterStateDesc&) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() const override { return false; }
    void SetInvertCulling(bool enable) override;
    void SetForcedCullMode(int32_t) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetNegativeScaleWinding(bool) override {}
    void SetViewport(const GfxRectInt&) override {}
    GfxRectInt GetViewport() const override { return {0, 0, 1, 1}; }
    void SetScissorRect(const GfxRectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    GfxRectInt GetScissorRect() const override { return {0, 0, 1, 1}; }
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxSamplerDesc&) override {}
    void SetShaderPropertiesShared(const ShaderPropertyTable*) override {}
    void SetShadersMainThread(const GfxPassPrograms&) override {}
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(SubProgram*) override {}
    // Every program type gets the base program object, which draws nothing.
    GpuProgram* CreateGpuProgram(int32_t programType, const void* data, size_t size, void* output) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer*, const void*, size_t) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) override { return nullptr; }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurface); }
    bool CreateColorSurfacePlatform(RenderSurface&, int32_t) override { return true; }
    bool CreateDepthSurfacePlatform(RenderSurface&, int32_t) override { return true; }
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
    void UploadTexture3D(TextureID, const void*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}
    int32_t GetPresentMode() const override { return 0; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFramePlatform() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int32_t, float, float, float) override {}
    void ImmediateBegin(int32_t, uint32_t) override {}
    void ImmediateEnd() override {}
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return true; }
    bool ReadbackImage(GfxImage&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    // Without the geometry library's CPU buffer there is none; callers then treat chunks as failed.
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    virtual void NullDeviceHook() {} // 236

private:
    RenderSurfaceHandle m_ActiveColor[kMaxRenderTargets];
    RenderSurfaceHandle m_ActiveDepth;
    int32_t m_ActiveColorCount;
};

// Writes the null capabilities, prints the device summary to the console and creates the device.
GfxDevice* CreateNullGfxDevice();
