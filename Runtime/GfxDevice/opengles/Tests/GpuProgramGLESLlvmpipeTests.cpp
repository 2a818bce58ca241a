// GL programs on Mesa's llvmpipe through EGL: compile reports, attribute locations, geometry input and
// sampler limits, reflection of the cross-compiler's names and storage blocks, and values read back
// from GL after an apply, down to a drawn pixel. Skipped without EGL.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using gltest::ConsoleRecorder;
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;
using gltest::FindValue;
using gltest::MakeValueStream;
using gltest::PropertyId;
using gltest::ReadShaderFixture;

// A device on llvmpipe with the name tables, and programs built on it.
class LlvmpipeProgram
{
public:
    explicit LlvmpipeProgram(EGLContextKind kind) : m_Platform(kind)
    {
        if (m_Platform.Available())
            m_Device = m_Platform.CreateDevice();
    }
    ~LlvmpipeProgram()
    {
        m_Programs.clear();
        delete m_Device;
    }
    const EGLTestPlatform& Platform() const { return m_Platform; }
    GfxDeviceGLES& Device() { return *m_Device; }
    GLWrapper& Api() { return m_Device->GetWrapper(); }

    GpuProgramGLES& Build(const std::string& text, const char* shaderName = "Test/Llvmpipe")
    {
        m_Names.push_back(std::make_unique<EngineString>(shaderName));
        m_Infos.push_back(std::make_unique<GpuProgramCreateInfo>());
        m_Infos.back()->shaderName = m_Names.back().get();
        m_Programs.push_back(
            std::make_unique<GpuProgramGLES>(*m_Device, text.data(), text.size(), m_Infos.back().get()));
        return *m_Programs.back();
    }
    GpuProgramCreateInfo& Info() { return *m_Infos.back(); }
    const GpuProgramParameters& Parameters() { return *m_Infos.back()->reflectedParameters; }

private:
    gltest::ShaderNamesScope m_Scope;
    EGLTestPlatform m_Platform;
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<std::unique_ptr<EngineString>> m_Names;
    std::vector<std::unique_ptr<GpuProgramCreateInfo>> m_Infos;
    std::vector<std::unique_ptr<GpuProgramGLES>> m_Programs;
};

TEST(GpuProgramGLESOnLlvmpipe, ABrokenFragmentPrintsTheSourceTheStageAndTheLog)
{
    LlvmpipeProgram gl(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(gl.Platform());
    ConsoleRecorder console;
    GpuProgramGLES& program = gl.Build(ReadShaderFixture("BrokenFragment.glsl"), "Test/Broken");
    EXPECT_FALSE(program.IsSupported());
    const std::string& text = console.Text();
    const size_t header = text.find("-------- Shader compilation failed\n");
    const size_t source = text.find("SV_Target0 = undeclaredColor;", header);
    const size_t failed = text.find("-------- failed compiling:\n", source);
    const size_t stage = text.find("fragment evaluation shader\n", failed);
    const size_t log = text.find("undeclaredColor", stage);
    const size_t note = text.find("Note: Creation of internal variant of shader 'Test/Broken' failed.\n", log);
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_NE(source, std::string::npos) << text;
    EXPECT_NE(failed, std::string::npos) << text;
    EXPECT_EQ(stage, failed + 27) << "the stage line follows at once";
    EXPECT_NE(log, std::string::npos) << "the driver's log names the identifier: " << text;
    EXPECT_NE(note, std::string::npos) << text;
    EXPECT_EQ(text.find("vertex shader\n"), std::string::npos) << "the vertex stage compiled";
}

TEST(GpuProgramGLESOnLlvmpipe, AttributeNamesGetLocationsInTableOrderAndTheirChannels)
{
    LlvmpipeProgram gl(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(gl.Platform());
    const std::string text = "#version 150\n#ifdef VERTEX\nin vec4 _glesMultiTexCoord0;\nin vec3 _glesNormal;\nin vec4 "
                             "_glesVertex;\nout vec4 v;\nvoid main() { v = _glesMultiTexCoord0 + vec4(_glesNormal, "
                             "0.0); gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nin vec4 v;\nout vec4 "
                             "c;\nvoid main() { c = v; }\n#endif\n";
    GpuProgramGLES& program = gl.Build(text);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_EQ(gl.Info().backendWord, 0b1011);
    GLWrapper& api = gl.Api();
    EXPECT_EQ(api.gl.glGetAttribLocation(program.GetProgram(), "_glesVertex"), 0);
    EXPECT_EQ(api.gl.glGetAttribLocation(program.GetProgram(), "_glesNormal"), 1);
    EXPECT_EQ(api.gl.glGetAttribLocation(program.GetProgram(), "_glesMultiTexCoord0"), 2);

    // A name in a comment is still a name: its channel joins the mask.
    const std::string commented = "#version 150\n#ifdef VERTEX\n// in_NORMAL0 is not read\nin vec4 in_POSITION0;\nvoid "
                                  "main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid "
                                  "main() { c = vec4(1.0); }\n#endif\n";
    ASSERT_TRUE(gl.Build(commented).IsSupported());
    EXPECT_EQ(gl.Info().backendWord, 0b11);
}

TEST(GpuProgramGLESOnLlvmpipe, GeometryInputAndSamplerLimitsMakeLinkedVariantsUnsupported)
{
    LlvmpipeProgram gl(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(gl.Platform());
    CoreLogCapture log;
    GpuProgramGLES& adjacency = gl.Build(ReadShaderFixture("TrianglesAdjacency.glsl"));
    EXPECT_FALSE(adjacency.IsSupported());
    EXPECT_EQ(log.Count("GLSL shader program has a geometry shader with unsupported primitive input type"), 1u);

    ConsoleRecorder console;
    GpuProgramGLES& samplers = gl.Build(ReadShaderFixture("ThirtyThreeSamplers.glsl"), "Test/Samplers");
    EXPECT_NE(samplers.GetProgram(), 0u) << "it linked";
    EXPECT_EQ(gl.Parameters().GetTextureParams().size(), 33u);
    EXPECT_FALSE(samplers.IsSupported());
    EXPECT_EQ(console.Text(),
              "Warning: Shader 'Test/Samplers' exceeds the number of texture image units, marking as unsupported.\n");
}

TEST(GpuProgramGLESOnLlvmpipe, CrossCompilerNamesAreReflectedAsTheirParameters)
{
    LlvmpipeProgram gl(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(gl.Platform());
    GpuProgramGLES& program = gl.Build(ReadShaderFixture("CrossCompilerNames.glsl"));
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = gl.Parameters();
    const dynamic_array<ValueParameter>& values = parameters.GetValueParams();

    const int32_t m = FindValue(values, "M");
    ASSERT_GE(m, 0);
    EXPECT_EQ(values[m].rows, 4);
    EXPECT_EQ(values[m].columns, 4);
    EXPECT_EQ(values[m].arraySize, 0);
    EXPECT_EQ(values[m].flags, 3);
    const int32_t n = FindValue(values, "N");
    ASSERT_GE(n, 0);
    EXPECT_EQ(values[n].rows, 4);
    EXPECT_EQ(values[n].columns, 3);
    EXPECT_EQ(values[n].arraySize, 2);
    const int32_t colors = FindValue(values, "_Colors");
    ASSERT_GE(colors, 0);
    EXPECT_EQ(values[colors].arraySize, 4);

    // Samplers take units in GL's order; the shadow-compare prefix goes; array shadow samplers get none.
    std::vector<std::pair<int32_t, int32_t>> textures;
    for (const TextureParameter& texture : parameters.GetTextureParams())
        textures.push_back({texture.name, texture.index});
    std::sort(textures.begin(), textures.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_EQ(textures.size(), 3u);
    for (int32_t unit = 0; unit < 3; ++unit)
        EXPECT_EQ(textures[size_t(unit)].second, unit);
    std::vector<int32_t> names;
    for (const auto& texture : textures)
        names.push_back(texture.first);
    EXPECT_NE(std::find(names.begin(), names.end(), PropertyId("_ShadowMap")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), PropertyId("_MainTex")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), PropertyId("_Volume")), names.end());

    // The blocks: the per-draw one ordinary, the instancing one per instance.
    const std::vector<ConstantBufferRecord>& buffers = parameters.GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    const ConstantBufferRecord* perDraw = nullptr;
    const ConstantBufferRecord* instancing = nullptr;
    for (const ConstantBufferRecord& buffer : buffers)
    {
        if (buffer.name == PropertyId("VeltoPerDraw"))
            perDraw = &buffer;
        if (buffer.name == PropertyId("VeltoInstancingProps"))
            instancing = &buffer;
    }
    ASSERT_NE(perDraw, nullptr);
    ASSERT_NE(instancing, nullptr);
    EXPECT_EQ(perDraw->kind, kConstantBufferOrdinary);
    EXPECT_EQ(instancing->kind, kConstantBufferPerInstance);
    EXPECT_EQ(perDraw->size, 80);
    // The object-to-world matrix of the block is a built-in: it takes its slot, at its offset, as a
    // matrix of column vectors.
    EXPECT_EQ(FindValue(perDraw->values, "velto_ObjectToWorld"), -1);
    const int32_t slot = FindBuiltinMatrixName("velto_ObjectToWorld");
    ASSERT_GE(slot, 0);
    const BuiltinMatrixSlot& builtin = parameters.GetBuiltinMatrixSlot(slot);
    EXPECT_EQ(builtin.index, 0);
    EXPECT_EQ(builtin.rows, 4);
    EXPECT_EQ(builtin.columns, 4);
    const int32_t tint = FindValue(perDraw->values, "_Tint");
    ASSERT_GE(tint, 0);
    EXPECT_EQ(perDraw->values[tint].index, 64);
    EXPECT_GE(gl.Device().GetUniformBuffers().FindUniformBuffer(PropertyId("VeltoPerDraw"), 80), 0);
}

TEST(GpuProgramGLESOnLlvmpipe, StorageBlocksBecomeBufferParametersByBindingWithTheirCounters)
{
    LlvmpipeProgram gl(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(gl.Platform());
    GpuProgramGLES& program = gl.Build(ReadShaderFixture("StorageBlocks.glsl"));
    ASSERT_TRUE(program.IsSupported());
    const dynamic_array<BufferBinding>& buffers = gl.Parameters().GetBufferParams();
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0].name, PropertyId("B"));
    EXPECT_EQ(buffers[0].index, 0);
    EXPECT_EQ(buffers[0].word1, 1) << "the counter's binding";
    EXPECT_EQ(buffers[0].word2, 4) << "the counter's offset";
    // Binding 1 has no block: a parameter without a name keeps the list indexed by binding.
    EXPECT_EQ(buffers[1].name, -1);
    EXPECT_EQ(buffers[1].index, 0);
    EXPECT_EQ(buffers[2].name, PropertyId("C"));
    EXPECT_EQ(buffers[2].index, 2);
    EXPECT_EQ(buffers[2].word1, -1);
}

TEST(GpuProgramGLESOnLlvmpipe, TheTextureAndClipDistanceFixturesBuildWithTheirInputs)
{
    for (EGLContextKind kind : {EGLContextKind::DesktopCore, EGLContextKind::ES3})
    {
        LlvmpipeProgram gl(kind);
        VELTO_REQUIRE_EGL(gl.Platform());
        const char* fixture = kind == EGLContextKind::ES3 ? "UnlitTextureES.glsl" : "UnlitTexture.glsl";
        GpuProgramGLES& program = gl.Build(ReadShaderFixture(fixture));
        ASSERT_TRUE(program.IsSupported()) << fixture;
        EXPECT_EQ(gl.Info().backendWord, 0b1001) << "position and first texture coordinate";
        const GpuProgramParameters& parameters = gl.Parameters();
        ASSERT_EQ(parameters.GetTextureParams().size(), 1u) << fixture;
        EXPECT_EQ(parameters.GetTextureParams()[0].name, PropertyId("_MainTex"));
        EXPECT_EQ(parameters.GetTextureParams()[0].index, 0);
        const int32_t st = FindValue(parameters.GetValueParams(), "_MainTex_ST");
        ASSERT_GE(st, 0) << fixture;
        EXPECT_EQ(parameters.GetValueParams()[st].columns, 4);
        if (kind != EGLContextKind::DesktopCore)
            continue;
        // On the same context (a third one in a test exhausts a sanitizer build's address space):
        // markers 3 and 4 are masks of distances, so 0 to 2 are written.
        GpuProgramGLES& clipped = gl.Build(ReadShaderFixture("ClipDistances.glsl"));
        ASSERT_TRUE(clipped.IsSupported());
        EXPECT_EQ(clipped.GetClipDistanceMask(), 7u);
    }
}

TEST(GpuProgramGLESOnLlvmpipe, AppliedColourReachesGLAndTheDrawnPixel)
{
    for (EGLContextKind kind : {EGLContextKind::DesktopCore, EGLContextKind::ES3})
    {
        LlvmpipeProgram gl(kind);
        VELTO_REQUIRE_EGL(gl.Platform());
        const char* fixture = kind == EGLContextKind::ES3 ? "UnlitColorES.glsl" : "UnlitColor.glsl";
        GpuProgramGLES& program = gl.Build(ReadShaderFixture(fixture));
        ASSERT_TRUE(program.IsSupported()) << fixture;
        ASSERT_EQ(gl.Info().backendWord, 1);
        const int32_t color = FindValue(gl.Parameters().GetValueParams(), "_Color");
        ASSERT_GE(color, 0);
        const std::vector<uint8_t> stream = MakeValueStream({{color, 1, {0.0f, 1.0f, 0.0f, 1.0f}}});
        program.ApplyParameters(gl.Parameters(), stream.data(), stream.size());

        GLWrapper& api = gl.Api();
        using GetUniformfv = void(APIENTRYP)(GLuint, GLint, GLfloat*);
        auto getUniformfv = reinterpret_cast<GetUniformfv>(GetGLPlatform().getProcAddress("glGetUniformfv"));
        ASSERT_NE(getUniformfv, nullptr);
        float read[4] = {};
        getUniformfv(program.GetProgram(), gl.Parameters().GetValueParams()[color].index, read);
        EXPECT_EQ(std::vector<float>(read, read + 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f})) << fixture;

        // A full-screen triangle, wound clockwise as the default front face is.
        const float vertices[12] = {-1, -1, 0, 1, -1, 3, 0, 1, 3, -1, 0, 1};
        GfxBufferDesc desc = {};
        desc.size = sizeof(vertices);
        desc.words[0] = kGfxBufferVertex;
        desc.words[2] = 16;
        GfxBuffer* buffer = gl.Device().CreateBuffer(desc, vertices);
        ASSERT_NE(buffer, nullptr);
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 4};
        const GfxVertexStream streams[1] = {{buffer, 16}};
        const float black[4] = {0, 0, 0, 0};
        api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, black, false, 1.0f, 0);
        SetupVertexInput(gl.Device(), api, uint32_t(gl.Info().backendWord), layout, streams, 0, 1, 0);
        api.gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t pixel[4] = {};
        api.gl.glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255})) << fixture;
        EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
        gl.Device().DeleteBuffer(buffer);
    }
}
} // namespace
