#pragma once

// A device that draws nothing and records what the base class asks of it, for the base-state tests.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdlib>
#include <vector>

namespace gfxtest
{
struct RecordedBuffer
{
    GfxBufferDesc desc;
    std::vector<uint8_t> bytes;
};

class RecordingDevice : public GfxRealDevice
{
public:
    RecordingDevice() : GfxRealDevice(kLabelGfxDevice)
    {
        m_BackBufferColor = AllocRenderSurface(true);
        m_BackBufferColor->isBackBuffer = 1;
        m_BackBufferDepth = AllocRenderSurface(false);
        m_BackBufferDepth->isBackBuffer = 1;
        m_ActiveColor = m_BackBufferColor;
        m_ActiveDepth = m_BackBufferDepth;
    }
    ~RecordingDevice() override
    {
        DestroyDynamicGeometryBuffer();
        ReleaseBaseResources();
        DeallocRenderSurface(m_BackBufferColor);
        DeallocRenderSurface(m_BackBufferDepth);
    }

    void Clear(uint32_t, const float*, float, uint32_t) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendStateDesc&) override { return nullptr; }
    DeviceDepthState* CreateDepthState(const GfxDepthStateDesc&) override { return nullptr; }
    DeviceStencilState* CreateStencilState(const GfxStencilStateDesc&) override { return nullptr; }
    DeviceRasterState* CreateRasterState(const GfxRasterStateDesc&) override { return nullptr; }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() const override { return false; }
    void SetInvertCulling(bool) override {}
    void SetForcedCullMode(int32_t) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetNegativeScaleWinding(bool negative) override { negativeWinding = negative; }
    void SetViewport(const GfxRectInt&) override {}
    GfxRectInt GetViewport() const override { return {0, 0, 1, 1}; }
    void SetScissorRect(const GfxRectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    GfxRectInt GetScissorRect() const override { return {0, 0, 1, 1}; }
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxSamplerDesc&) override {}
    void SetShaderPropertiesShared(const ShaderPropertyTable*) override {}
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(SubProgram*) override {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override
    {
        auto* buffer = new RecordedBuffer{desc, {}};
        const auto* bytes = static_cast<const uint8_t*>(initialData);
        buffer->bytes.assign(bytes, bytes + desc.size);
        ++createdBuffers;
        return reinterpret_cast<GfxBuffer*>(buffer);
    }
    void UpdateBuffer(GfxBuffer*, const void*, size_t) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        delete reinterpret_cast<RecordedBuffer*>(buffer);
        ++deletedBuffers;
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t) const override { return m_ActiveColor; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int32_t GetActiveRenderTargetCount() const override { return 1; }
    size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurface); }
    bool CreateColorSurfacePlatform(RenderSurface&, int32_t) override { return platformCreationSucceeds; }
    bool CreateDepthSurfacePlatform(RenderSurface&, int32_t) override { return platformCreationSucceeds; }
    void DestroyRenderSurfacePlatform(RenderSurface&) override { ++destroyedSurfaces; }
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
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFramePlatform() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return true; }
    bool ReadbackImage(GfxImage&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        m_ActiveColor = setup.colorCount > 0 ? setup.color[0] : nullptr;
        m_ActiveDepth = setup.depth;
        ++boundTargets;
    }

    static const RecordedBuffer* Recorded(GfxBuffer* buffer) { return reinterpret_cast<RecordedBuffer*>(buffer); }

    bool negativeWinding = false;
    bool platformCreationSucceeds = true;
    int createdBuffers = 0;
    int deletedBuffers = 0;
    int destroyedSurfaces = 0;
    int boundTargets = 0;

private:
    RenderSurfaceHandle m_ActiveColor = nullptr;
    RenderSurfaceHandle m_ActiveDepth = nullptr;
};
} // namespace gfxtest
