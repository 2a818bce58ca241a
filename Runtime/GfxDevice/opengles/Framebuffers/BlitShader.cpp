#include "Runtime/GfxDevice/opengles/Framebuffers/BlitShader.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"

namespace
{
constexpr const char* kVertexTemplate = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 "
                                        "uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n    "
                                        "gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
                                        "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
constexpr const char* kFragmentTemplate =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
constexpr const char* kES2Defines = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT "
                                    "varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
constexpr const char* kDefines = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                                 "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                                 "SAMPLE_TEXTURE_2D texture\n";
constexpr const char* kLinearToSRGB = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
                                      "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n";
constexpr const char* kOutputs[4] = {"vec4(c.rgb, 1.0)", "c", "vec4(LinearToSRGB(c.rgb), 1.0)",
                                     "vec4(LinearToSRGB(c.rgb), c.a)"};

// (x, y, u, v): one triangle covering clip space, with texture coordinates 0 ... 1 over the visible part.
constexpr float kTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
constexpr uint16_t kIndices[3] = {0, 1, 2};
constexpr int32_t kFloatVertexFormat = 0;
} // namespace

BlitShaderSources MakeBlitShaderSources(int32_t contextLevel, int32_t alphaMode, bool sRGB)
{
    const char* version = "#version 150";
    if (contextLevel >= kGLContextLevelES30 && contextLevel <= 4)
        version = "#version 300 es";
    else if (contextLevel == kGLContextLevelES20)
        version = "";
    const char* defines = contextLevel == kGLContextLevelES20 ? kES2Defines : kDefines;
    const int32_t index = (alphaMode != 0 ? 1 : 0) + (sRGB ? 2 : 0);
    return {FormatString(kVertexTemplate, version, defines),
            FormatString(kFragmentTemplate, version, defines, sRGB ? kLinearToSRGB : "", kOutputs[index])};
}

bool BlitShader::Init(GfxDevice& device, GLWrapper& api, int32_t alphaMode, bool sRGB)
{
    const int32_t index = VariantIndex(alphaMode, sRGB);
    Variant& variant = m_Programs[index];
    if (variant.program == 0)
    {
        const BlitShaderSources sources = MakeBlitShaderSources(GLCaps().contextLevel, alphaMode, sRGB);
        uint32_t vertex = api.CompileShaderStage(kGLShaderStageVertex, sources.vertex.c_str());
        uint32_t fragment = api.CompileShaderStage(kGLShaderStageFragment, sources.fragment.c_str());
        // Compile and link status both count: a program that did not build must not be drawn with.
        const bool compiled = api.CheckShaderCompiled(vertex) & api.CheckShaderCompiled(fragment);
        uint32_t program = 0;
        if (compiled)
        {
            program = api.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
            api.gl.glBindAttribLocation(program, 0, "vertex");
            api.LinkProgram(program);
            if (!api.CheckProgramLinked(program))
                program = 0;
        }
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        if (program == 0 || program == kGLNoName)
            return false;
        variant.program = program;
        variant.tex = api.gl.glGetUniformLocation(program, "tex");
        variant.uvOffsetAndScale = api.gl.glGetUniformLocation(program, "uvOffsetAndScale");
    }
    m_Current = index;

    if (m_VertexBuffer == 0)
        m_VertexBuffer = api.CreateBuffer(kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    if (m_IndexBuffer == 0)
        m_IndexBuffer = api.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    if (!m_DepthState)
    {
        m_DepthState = device.CreateDepthState(GfxDepthStateDesc{0, 0});
        m_StencilState = device.CreateStencilState(GfxStencilStateDesc{0, 255, 255, 0, {8, 0, 0, 0}, {8, 0, 0, 0}});
        // Blending off: One/Zero and Add with every channel written, on all eight targets.
        m_BlendState = device.CreateBlendState(DefaultBlendDescription());
        m_RasterState = device.CreateRasterState(GfxRasterStateDesc{0, 0.0f, 0.0f});
    }
    return true;
}

void BlitShader::Draw(GfxDevice& device, GLWrapper& api, TextureID texture, const float uvOffsetAndScale[4])
{
    const GLTextureRecord* record = FindTextureRecord(texture);
    if (m_Current < 0 || !record)
        return;
    const Variant& variant = m_Programs[m_Current];
    ApplyGpuProgramGLES(nullptr, variant.program, false, 0, 0);
    api.SetVertexAttribute(0, m_VertexBuffer, kFloatVertexFormat, 4, 16, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    if (DeviceStateGLES* state = CurrentDeviceStateGLES(); state && state->api == &api)
        BindTextureToUnit(*state, record->texture, record->target, 0, -1);
    else
    {
        api.SetActiveTextureUnit(0);
        api.BindTexture(record->texture, record->target);
    }
    api.gl.glUniform1i(variant.tex, 0);
    api.gl.glUniform4fv(variant.uvOffsetAndScale, 1, uvOffsetAndScale);
    device.SetBlendState(m_BlendState);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

void BlitShader::Blit(GfxDevice& device, GLWrapper& api, TextureID texture)
{
    static const float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, api, texture, kWhole);
}

void BlitShader::BlitRect(GfxDevice& device, GLWrapper& api, int32_t sourceWidth, int32_t sourceHeight,
                          TextureID texture, int32_t x, int32_t y, int32_t width, int32_t height,
                          const GfxRectInt& destination)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const float inverseWidth = 1.0f / float(sourceWidth);
    const float inverseHeight = 1.0f / float(sourceHeight);
    const float uv[4] = {float(x) * inverseWidth, float(y) * inverseHeight, float(width) * inverseWidth,
                         float(height) * inverseHeight};
    const GfxRectInt viewport = device.GetViewport();
    const bool scissor = device.IsScissorEnabled();
    const GfxRectInt scissorRect = device.GetScissorRect();
    device.SetViewport(destination);
    if (scissor)
        device.DisableScissor();
    Draw(device, api, texture, uv);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}

void BlitShader::Destroy(GLWrapper* api)
{
    if (api)
    {
        for (Variant& variant : m_Programs)
            api->DeleteProgram(variant.program);
        api->DeleteBuffer(m_VertexBuffer);
        api->DeleteBuffer(m_IndexBuffer);
    }
    Forget();
}

void BlitShader::Forget()
{
    for (Variant& variant : m_Programs)
        variant = Variant();
    m_Current = -1;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_BlendState = nullptr;
    m_RasterState = nullptr;
}
