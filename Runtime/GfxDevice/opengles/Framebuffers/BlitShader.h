#pragma once

// Draws a texture, or a rectangle of it, into the bound render target with a small built-in program and
// a full-screen triangle: the copy path where no framebuffer blit can do the job. One per GL context
// (programs and buffers are shared, but the vertex input is not); built on first use. Each (alpha mode,
// sRGB) variant gets its own program, so a later request for another variant is not answered with the
// first one.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class GLWrapper;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// The two texts of a variant for a context level: alpha mode 0 opaque, 1 keep alpha.
struct BlitShaderSources
{
    EngineString vertex;
    EngineString fragment;
};
BlitShaderSources MakeBlitShaderSources(int32_t contextLevel, int32_t alphaMode, bool sRGB);

class BlitShader
{
public:
    BlitShader() = default;
    ~BlitShader() = default;
    BlitShader(const BlitShader&) = delete;
    BlitShader& operator=(const BlitShader&) = delete;

    // Builds the variant, and the triangle and render states, when missing; false when the program does
    // not compile or link (callers take their other copy path). The variant becomes the one drawn with.
    bool Init(GfxDevice& device, GLWrapper& api, int32_t alphaMode, bool sRGB);
    // The whole texture into the bound target. An id the texture map does not know draws nothing.
    void Blit(GfxDevice& device, GLWrapper& api, TextureID texture);
    // The rectangle (in source pixels) into the destination viewport; viewport and scissor are put back.
    void BlitRect(GfxDevice& device, GLWrapper& api, int32_t sourceWidth, int32_t sourceHeight, TextureID texture,
                  int32_t x, int32_t y, int32_t width, int32_t height, const GfxRectInt& destination);
    // Deletes the programs and buffers of the current context; GL objects of a lost context are only
    // forgotten.
    void Destroy(GLWrapper* api);
    // Forgets every GL object without calls (their context is gone).
    void Forget();

    uint32_t Program() const { return m_Current >= 0 ? m_Programs[m_Current].program : 0; }
    int32_t UvOffsetAndScaleLocation() const { return m_Current >= 0 ? m_Programs[m_Current].uvOffsetAndScale : -1; }

private:
    struct Variant
    {
        uint32_t program = 0;
        int32_t tex = -1;
        int32_t uvOffsetAndScale = -1;
    };
    // The fragment colour of (alpha mode, sRGB): index alpha mode + 2 with sRGB.
    static int32_t VariantIndex(int32_t alphaMode, bool sRGB) { return (alphaMode != 0 ? 1 : 0) + (sRGB ? 2 : 0); }
    void Draw(GfxDevice& device, GLWrapper& api, TextureID texture, const float uvOffsetAndScale[4]);

    Variant m_Programs[4];
    int32_t m_Current = -1;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    DeviceDepthState* m_DepthState = nullptr;
    DeviceStencilState* m_StencilState = nullptr;
    DeviceBlendState* m_BlendState = nullptr;
    DeviceRasterState* m_RasterState = nullptr;
};
