// The blit shader: its generated texts per context level and variant on the fake driver, build failures,
// and on llvmpipe (core and ES) the compiled program, the rectangle uniform, the restored viewport and
// scissor and an exact copy of a block pattern.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/BlitShader.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/GfxDevice/opengles/Textures/TextureRecordsGLES.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;
using gltest::FakeGLDriver;

bool Contains(const EngineString& text, const char* piece)
{
    return std::string(text.c_str()).find(piece) != std::string::npos;
}

TEST(BlitShaderSources, EachLevelGetsItsVersionAndDialect)
{
    const BlitShaderSources es2 = MakeBlitShaderSources(1, 1, false);
    EXPECT_EQ(es2.vertex.c_str()[0], '\n') << "an empty version line";
    EXPECT_EQ(es2.fragment.c_str()[0], '\n');
    for (const char* piece : {"#define ATTRIBUTE_IN attribute", "#define VARYING_OUT varying"})
        EXPECT_TRUE(Contains(es2.vertex, piece)) << piece;
    for (const char* piece : {"#define VARYING_IN varying", "#define FRAG_COLOR gl_FragColor",
                              "#define SAMPLE_TEXTURE_2D texture2D", "FRAG_COLOR = c;"})
        EXPECT_TRUE(Contains(es2.fragment, piece)) << piece;
    EXPECT_FALSE(Contains(es2.fragment, "DECLARE_FRAG_COLOR out"));

    struct Case
    {
        int32_t level;
        const char* version;
    } cases[] = {{2, "#version 300 es\n"}, {4, "#version 300 es\n"}, {5, "#version 150\n"}, {12, "#version 150\n"}};
    for (const Case& c : cases)
    {
        const BlitShaderSources sources = MakeBlitShaderSources(c.level, 1, false);
        EXPECT_EQ(std::string(sources.vertex.c_str()).rfind(c.version, 0), 0u) << c.level;
        EXPECT_TRUE(Contains(sources.fragment, "#define DECLARE_FRAG_COLOR out vec4 fragColor"));
    }
    EXPECT_TRUE(Contains(MakeBlitShaderSources(12, 0, false).fragment, "FRAG_COLOR = vec4(c.rgb, 1.0);"));
    const BlitShaderSources sRGB = MakeBlitShaderSources(12, 1, true);
    EXPECT_TRUE(Contains(sRGB.fragment, "vec3 LinearToSRGB(vec3 c)\n{\n"));
    EXPECT_TRUE(Contains(sRGB.fragment, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"));
    EXPECT_TRUE(Contains(MakeBlitShaderSources(12, 0, true).fragment, "vec4(LinearToSRGB(c.rgb), 1.0)"));
    EXPECT_FALSE(Contains(MakeBlitShaderSources(12, 1, false).fragment, "LinearToSRGB"));
}

class BlitShaderOnFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gltest::ResetGraphicsCaps();
        m_Fake.version = "OpenGL ES 2.0 Fake";
        m_Fake.SetLimit(GL_MAJOR_VERSION, 2);
        m_Fake.SetLimit(GL_MINOR_VERSION, 0);
        m_Master = VELTO_NEW(GLContext, kLabelGfxDevice){nullptr, m_Fake.currentContext, 0};
        SetMasterGraphicsContext(m_Master);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(8));
        ASSERT_NE(m_Device, nullptr);
        m_Fake.ClearCalls();
    }
    void TearDown() override
    {
        delete m_Device;
        if (HasMasterGraphicsContext())
            DestroyMasterGraphicsContext();
        SetCurrentGraphicsContext(nullptr);
    }

    FakeGLDriver m_Fake;
    gltest::ConsoleRecorder m_Console;
    GLContext* m_Master = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
};

TEST_F(BlitShaderOnFake, TheES2ProgramIsBuiltFromTheES2Texts)
{
    BlitShader blit;
    ASSERT_TRUE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false));
    ASSERT_EQ(m_Fake.shaderSources.size(), 2u);
    for (const auto& [shader, text] : m_Fake.shaderSources)
    {
        EXPECT_EQ(text[0], '\n');
        EXPECT_NE(text.find("texture2D"), std::string::npos);
    }
    EXPECT_EQ(m_Fake.CallsNamed("glBindAttribLocation").size(), 1u);
    EXPECT_EQ(m_Fake.Count("glGenBuffers"), 2u) << "the triangle and its indices";
    blit.Destroy(&m_Device->GetWrapper());
}

TEST_F(BlitShaderOnFake, AProgramThatDoesNotBuildIsRefused)
{
    CoreLogCapture log;
    m_Fake.failingShaderTypes = {GL_FRAGMENT_SHADER};
    BlitShader blit;
    EXPECT_FALSE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false));
    EXPECT_EQ(blit.Program(), 0u);
    EXPECT_EQ(m_Fake.Count("glGenBuffers"), 0u);
    EXPECT_EQ(m_Fake.Count("glLinkProgram"), 0u);

    m_Fake.failingShaderTypes.clear();
    m_Fake.linkSucceeds = false;
    EXPECT_FALSE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false));
    EXPECT_EQ(blit.Program(), 0u);
    m_Fake.linkSucceeds = true;
    EXPECT_TRUE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false)) << "a later build may succeed";
    blit.Destroy(&m_Device->GetWrapper());
}

TEST_F(BlitShaderOnFake, EachVariantHasItsOwnProgram)
{
    BlitShader blit;
    ASSERT_TRUE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false));
    const uint32_t passThrough = blit.Program();
    ASSERT_TRUE(blit.Init(*m_Device, m_Device->GetWrapper(), 0, true));
    const uint32_t opaqueSRGB = blit.Program();
    EXPECT_NE(opaqueSRGB, passThrough);
    EXPECT_EQ(m_Fake.Count("glCreateProgram"), 2u);
    ASSERT_TRUE(blit.Init(*m_Device, m_Device->GetWrapper(), 1, false));
    EXPECT_EQ(blit.Program(), passThrough);
    EXPECT_EQ(m_Fake.Count("glCreateProgram"), 2u) << "built once each";
    EXPECT_EQ(m_Fake.Count("glGenBuffers"), 2u);
    blit.Destroy(&m_Device->GetWrapper());
    EXPECT_EQ(m_Fake.Count("glDeleteProgram"), 2u);
}

using GetUniformfv = void(APIENTRYP)(GLuint, GLint, GLfloat*);

class BlitShaderOnLlvmpipe : public ::testing::TestWithParam<EGLContextKind>
{
};

TEST_P(BlitShaderOnLlvmpipe, CopiesExactlyAndPutsTheViewportBack)
{
    EGLTestPlatform platform(GetParam());
    VELTO_REQUIRE_EGL(platform);
    gltest::ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    const GLFunctionTable& gl = api.gl;
    FramebufferManagerGLES& framebuffers = *device->GetFramebuffers();
    BlitShader& blit = framebuffers.GetBlitShader();
    ASSERT_TRUE(blit.Init(*device, api, 1, false)) << console.Text();

    // A 64 x 64 pattern of flat 8 x 8 blocks.
    std::vector<uint8_t> pattern(64 * 64 * 4);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            uint8_t* p = &pattern[size_t(y * 64 + x) * 4];
            p[0] = uint8_t((x / 8) * 32);
            p[1] = uint8_t((y / 8) * 32);
            p[2] = uint8_t(((x / 8 + y / 8) % 2) * 255);
            p[3] = uint8_t(255 - (x / 8) * 16);
        }
    const TextureID source = device->CreateTextureID();
    GLTextureRecord* record = GetOrCreateTextureRecordForId(source);
    ASSERT_NE(record, nullptr);
    record->texture = api.CreateTexture(GL_TEXTURE_2D, 8, 1, 64, 64, 1);
    api.UploadTextureImage(record->texture, GL_TEXTURE_2D, 0, 8, 0, 64, 64, 1, pattern.size(), pattern.data());

    RenderSurfaceHandle target = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    device->SetRenderTargets(setup);
    framebuffers.ApplyPendingTarget();
    blit.Blit(*device, api, source);
    api.BindFramebuffer(1, framebuffers.BoundFramebuffer());
    std::vector<uint8_t> copied(pattern.size());
    gl.glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, copied.data());
    EXPECT_EQ(copied, pattern);

    // A rectangle of a 64 x 32 texture, drawn into a viewport of its own with scissoring off.
    device->SetViewport({1, 2, 30, 20});
    device->SetScissorRect({3, 4, 10, 12});
    blit.BlitRect(*device, api, 64, 32, source, 16, 8, 32, 32, {0, 0, 32, 32});
    auto getUniform = reinterpret_cast<GetUniformfv>(GetGLPlatform().getProcAddress("glGetUniformfv"));
    ASSERT_NE(getUniform, nullptr);
    float uv[4] = {};
    getUniform(blit.Program(), blit.UvOffsetAndScaleLocation(), uv);
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.25f);
    EXPECT_EQ(uv[2], 0.5f);
    EXPECT_EQ(uv[3], 1.0f);
    GLint viewport[4] = {}, scissor[4] = {};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    gl.glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 20}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{3, 4, 10, 12}));
    EXPECT_TRUE(gl.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(device->GetViewport().width, 30);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    // An id the texture map does not know draws nothing.
    blit.Blit(*device, api, device->CreateTextureID());
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    device->DisableScissor();
    device->SetRenderTargets(framebuffers.BackBufferSetup());
    api.BindFramebuffer(1, kDefaultContextObject);
    device->DestroyRenderSurface(target);
    device->DeleteTexture(source);
    delete device;
}

INSTANTIATE_TEST_SUITE_P(CoreAndES, BlitShaderOnLlvmpipe,
                         ::testing::Values(EGLContextKind::DesktopCore, EGLContextKind::ES3),
                         [](const ::testing::TestParamInfo<EGLContextKind>& info)
                         { return info.param == EGLContextKind::ES3 ? "ES" : "Core"; });
} // namespace
