// Frames and draws of the GL device on Mesa's llvmpipe through EGL, core 4.5 and ES 3.2: the clear read
// back as a screenshot (also under a blend object that writes nothing), an indexed triangle of the unlit
// colour fixture drawn from device buffers, a point-sampled checker from an uploaded texture, a
// half-float target read back into an 8-bit image, and copies between textures read back. Skipped
// without EGL.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GoldenImage.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Platform/Linux/Window/GLPlatform.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;
using gltest::FindValue;
using gltest::MakeValueStream;
using gltest::ReadShaderFixture;

constexpr int32_t kSize = 64;
using Pixel = std::array<int, 4>;

class SceneOnLlvmpipe : public ::testing::TestWithParam<EGLContextKind>
{
protected:
    void SetUp() override
    {
        m_Platform = std::make_unique<EGLTestPlatform>(GetParam());
        if (!m_Platform->Available())
            GTEST_SKIP() << "no EGL/llvmpipe context: " << m_Platform->Reason();
        m_Device = m_Platform->CreateDevice();
        ASSERT_NE(m_Device, nullptr);
        SetMainGfxDevice(m_Device);
    }
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        for (GpuProgram* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        SetMainGfxDevice(nullptr);
        delete m_Device;
        m_Platform.reset();
    }
    // The frame starts on the back buffer with its whole viewport; the scene draws into a corner of it.
    void BeginFrame()
    {
        m_Device->BeginFrame();
        m_Device->SetViewport({0, 0, kSize, kSize});
    }
    bool ES() const { return GetParam() == EGLContextKind::ES3; }
    GpuProgram* Build(const char* core, const char* es)
    {
        const std::string text = ReadShaderFixture(ES() ? es : core);
        m_Infos.push_back(std::make_unique<GpuProgramCreateInfo>());
        GpuProgram* program = m_Device->CreateGpuProgram(ES() ? 4 : 8, text.data(), text.size(), m_Infos.back().get());
        if (program)
            m_Programs.push_back(program);
        return program;
    }
    const GpuProgramParameters& Parameters() { return *m_Infos.back()->reflectedParameters; }
    GfxBuffer* Buffer(uint32_t flags, const void* data, uint32_t size)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.words[0] = flags;
        m_Buffers.push_back(m_Device->CreateBuffer(desc, data));
        return m_Buffers.back();
    }
    Pixel Screenshot(int32_t x, int32_t y)
    {
        uint8_t pixel[4] = {};
        EXPECT_TRUE(m_Device->CaptureScreenshot(x, y, 1, 1, pixel));
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    // One full-screen triangle (positions, then texture coordinates 0 ... 2), wound clockwise as the default
    // front face is, drawn with indices.
    void DrawFullScreen(uint32_t channels, bool withTexCoords)
    {
        const float vertices[] = {-1, -1, 0, 1, 0, 0, -1, 3, 0, 1, 0, 2, 3, -1, 0, 1, 2, 0};
        const uint16_t indices[] = {0, 1, 2};
        GfxBuffer* vertexBuffer = Buffer(kGfxBufferVertex, vertices, sizeof(vertices));
        GfxBuffer* indexBuffer = Buffer(kGfxBufferIndex, indices, sizeof(indices));
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 4};
        if (withTexCoords)
            layout.channels[3] = {0, 16, 0, 2};
        const GfxVertexStream streams[1] = {{vertexBuffer, 24}};
        const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
        m_Device->DrawBuffers(indexBuffer, streams, 1, &range, 1, m_Device->GetVertexDeclaration(layout), channels);
    }

    gltest::ConsoleRecorder m_Console;
    gltest::ShaderNamesScope m_Names;
    std::unique_ptr<EGLTestPlatform> m_Platform;
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<std::unique_ptr<GpuProgramCreateInfo>> m_Infos;
    std::vector<GpuProgram*> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
};

TEST_P(SceneOnLlvmpipe, AClearIsCapturedAlsoUnderABlendObjectThatWritesNothing)
{
    BeginFrame();
    const float red[4] = {1, 0, 0, 1};
    m_Device->Clear(1, red, 1.0f, 0);
    EXPECT_EQ(Screenshot(3, 3), (Pixel{255, 0, 0, 255}));

    GfxBlendStateDesc desc = {};
    for (GfxBlendTargetDesc& target : desc.targets)
        target.sourceColor = target.sourceAlpha = 1;
    m_Device->SetBlendState(m_Device->CreateBlendState(desc));
    const float blue[4] = {0, 0, 1, 1};
    m_Device->Clear(1, blue, 1.0f, 0);
    EXPECT_EQ(Screenshot(3, 3), (Pixel{0, 0, 255, 255}));
    m_Device->EndFrame();
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneOnLlvmpipe, AnIndexedTriangleOfDeviceBuffersDrawsTheColour)
{
    GpuProgram* program = Build("UnlitColor.glsl", "UnlitColorES.glsl");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    const int32_t color = FindValue(Parameters().GetValueParams(), "_Color");
    ASSERT_GE(color, 0);
    const std::vector<uint8_t> values = MakeValueStream({{color, 1, {0.0f, 1.0f, 0.0f, 1.0f}}});

    BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(1, black, 1.0f, 0);
    // A triangle over the centre, away from the corners.
    const float vertices[] = {-0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 0, 1, 0, 0.5f, 0, 1};
    const uint16_t indices[] = {0, 2, 1};
    GfxBuffer* vertexBuffer = Buffer(kGfxBufferVertex, vertices, sizeof(vertices));
    GfxBuffer* indexBuffer = Buffer(kGfxBufferIndex, indices, sizeof(indices));
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = &Parameters();
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());
    m_Device->SetShaders(programs);
    VertexChannelLayout layout = {};
    layout.channels[0] = {0, 0, 0, 4};
    const GfxVertexStream streams[1] = {{vertexBuffer, 16}};
    const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
    m_Device->DrawBuffers(indexBuffer, streams, 1, &range, 1, m_Device->GetVertexDeclaration(layout), 1u);
    EXPECT_EQ(Screenshot(kSize / 2, kSize / 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(Screenshot(1, 1), (Pixel{0, 0, 0, 255}));
    m_Device->EndFrame();
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneOnLlvmpipe, AnUploadedCheckerIsPointSampledTexelForTexel)
{
    GpuProgram* program = Build("UnlitTexture.glsl", "UnlitTextureES.glsl");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    uint8_t texels[4][4][4];
    gltest::FillCheckerTexels(texels);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, 2, texels, sizeof(texels), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    GfxSamplerDesc sampler = {};
    sampler.dimension = 2;
    sampler.filterMode = 0;
    sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
    m_Device->SetTextureParams(texture, sampler);

    const int32_t st = FindValue(Parameters().GetValueParams(), "_MainTex_ST");
    ASSERT_GE(st, 0);
    ASSERT_EQ(Parameters().GetTextureParams().size(), 1u);
    const GfxTextureBinding binding = {Parameters().GetTextureParams()[0].index, -1, texture};
    const std::vector<uint8_t> values = MakeValueStream({{st, 1, {1.0f, 1.0f, 0.0f, 0.0f}}}, {}, 0, {binding});
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = &Parameters();
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());

    BeginFrame();
    m_Device->SetShaders(programs);
    DrawFullScreen(0b1001u, true);
    std::vector<uint8_t> image(kSize * kSize * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, kSize, kSize, image.data()));
    EXPECT_EQ(gltest::CompareWithGolden("UnlitTextureChecker.png", image.data(), kSize, kSize), "");
    m_Device->EndFrame();
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneOnLlvmpipe, AHalfFloatTargetReadsBackIntoAnEightBitImage)
{
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, 2, kRTFormatRGBAHalf, 0);
    ASSERT_NE(color, nullptr);
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    m_Device->SetRenderTargets(setup);
    const float half[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    m_Device->Clear(1, half, 1.0f, 0);

    std::vector<uint8_t> pixels(8 * 8 * 4, 7);
    GfxImage image(ImageSpan(8, 8, 8 * 4, kTexFormatRGBA32, pixels.data()));
    // Clipped to the image: the right half of the read lies outside it.
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 16, 2, 4, 1));
    EXPECT_EQ(std::vector<int>(pixels.begin() + (8 + 4) * 4, pixels.begin() + (8 + 5) * 4),
              (std::vector<int>{128, 64, 255, 128}));
    EXPECT_EQ(pixels[(8 + 3) * 4], 7) << "left of the destination is untouched";
    EXPECT_EQ(pixels[0], 7) << "the row below is untouched";
    EXPECT_EQ(pixels[(3 * 8) * 4], 7) << "rows past the read are untouched";
    CoreLogCapture log;
    EXPECT_FALSE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 8, 0));
    EXPECT_EQ(log.Count("ReadbackImage: the rectangle lies outside the destination image"), 1u);
    EXPECT_EQ(m_Device->ResolveSurfacesMade(), 0u) << "a single-sample target is read directly";

    RenderTargetSetup back = m_Device->GetFramebuffers()->BackBufferSetup();
    m_Device->SetRenderTargets(back);
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneOnLlvmpipe, TheWorldMatrixOfAPerDrawBlockMovesTheDrawnTriangle)
{
    const std::string version = ES() ? "#version 300 es\n" : "#version 150\n";
    const std::string precision = ES() ? "precision highp float;\n" : "";
    const std::string text = version + "#ifdef VERTEX\n" + precision +
                             "in vec4 in_POSITION0;\nlayout(std140) uniform VeltoPerDraw { mat4 velto_ObjectToWorld; "
                             "};\nvoid main() { gl_Position = velto_ObjectToWorld * in_POSITION0; }\n#endif\n"
                             "#ifdef FRAGMENT\n" +
                             precision + "out vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";
    m_Infos.push_back(std::make_unique<GpuProgramCreateInfo>());
    GpuProgram* program = m_Device->CreateGpuProgram(ES() ? 4 : 8, text.data(), text.size(), m_Infos.back().get());
    ASSERT_NE(program, nullptr);
    m_Programs.push_back(program);
    ASSERT_TRUE(program->IsSupported());
    const std::vector<uint8_t> values = MakeValueStream({});
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = &Parameters();
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());
    m_Device->SetShaders(programs);
    const GfxDeviceGLES::BuiltinMatrixBinding& world = m_Device->GetBuiltinMatrixBinding(0);
    ASSERT_TRUE(world.active);
    EXPECT_EQ(world.buffer, m_Device->GetUniformBuffers().FindUniformBuffer(gltest::PropertyId("VeltoPerDraw"), 64));
    EXPECT_GE(world.buffer, 0);
    EXPECT_FALSE(m_Device->GetBuiltinMatrixBinding(2).active) << "the program declares no view matrix";

    BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(1, black, 1.0f, 0);
    Matrix4x4f matrix = {};
    for (int32_t i = 0; i < 16; ++i)
        matrix.m_Data[i] = i % 5 == 0 ? 1.0f : 0.0f;
    matrix.m_Data[12] = 0.5f; // to the right by a quarter of the viewport
    m_Device->SetWorldMatrix(matrix);
    // A small triangle around the centre: moved, it covers (40, 32) and no longer the centre.
    const float vertices[] = {-0.2f, -0.2f, 0, 1, 0.2f, -0.2f, 0, 1, 0, 0.2f, 0, 1};
    const uint16_t indices[] = {0, 2, 1};
    GfxBuffer* vertexBuffer = Buffer(kGfxBufferVertex, vertices, sizeof(vertices));
    GfxBuffer* indexBuffer = Buffer(kGfxBufferIndex, indices, sizeof(indices));
    VertexChannelLayout layout = {};
    layout.channels[0] = {0, 0, 0, 4};
    const GfxVertexStream streams[1] = {{vertexBuffer, 16}};
    const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
    m_Device->DrawBuffers(indexBuffer, streams, 1, &range, 1, m_Device->GetVertexDeclaration(layout), 1u);
    EXPECT_EQ(Screenshot(kSize / 2 + 16, kSize / 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(Screenshot(kSize / 2 - 4, kSize / 2), (Pixel{0, 0, 0, 255}));
    m_Device->EndFrame();

    programs.programs[0] = nullptr;
    m_Device->SetShaders(programs);
    EXPECT_FALSE(m_Device->GetBuiltinMatrixBinding(0).active);
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
}

constexpr int32_t kDepthWithStencil = 2;

TEST_P(SceneOnLlvmpipe, TheBoundTargetsDepthIsCopiedIntoADepthTextureAndTheTargetStaysBound)
{
    RenderSurfaceHandle color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, 2, kRTFormatRGBA32, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, kDepthWithStencil, 0);
    RenderSurfaceHandle copy =
        m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, 2, kDepthWithStencil, 0);
    ASSERT_TRUE(color && depth && copy);
    m_Device->SetRenderTargets(gltest::OneColourTarget(color, depth));
    m_Device->SetViewport({2, 3, 8, 9});
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(3, black, 0.25f, 0);
    FramebufferManagerGLES& framebuffers = *m_Device->GetFramebuffers();
    const ContextObjectHandle bound = framebuffers.BoundFramebuffer();

    m_Device->ResolveDepthIntoTexture(color, copy);
    GLWrapper& api = m_Device->GetWrapper();
    EXPECT_EQ(api.GetFramebufferBinding(0), bound) << "the target is bound again for drawing";
    GLint viewport[4] = {};
    api.gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{2, 3, 8, 9}));
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    if (!ES())
    {
        // Desktop GL reads depth back directly; ES reads it only by sampling.
        api.BindFramebuffer(1, framebuffers.FramebufferForDepthSurface(copy));
        float value = 0.0f;
        api.gl.glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
        EXPECT_NEAR(value, 0.25f, 1.0f / 65536);
        api.BindFramebuffer(1, bound);
    }

    m_Device->SetRenderTargets(framebuffers.BackBufferSetup());
    for (RenderSurfaceHandle surface : {color, depth, copy})
        m_Device->DestroyRenderSurface(surface);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
}

// The downscaled present: off-screen surfaces stand in for the back buffer, and the window layer's blit
// stretches them over the window's own framebuffer.
TEST_P(SceneOnLlvmpipe, AnOffScreenBackBufferIsStretchedOverTheWindowsFramebuffer)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, kRTFormatRGBA32, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, kDepthWithStencil, 0);
    ASSERT_TRUE(color && depth);
    RenderSurfaceHandle savedColor = m_Device->CreateRenderSurfaceAlias(*m_Device->GetBackBufferColorSurface());
    RenderSurfaceHandle savedDepth = m_Device->CreateRenderSurfaceAlias(*m_Device->GetBackBufferDepthSurface());
    IGLWindowDevice* window = InterfaceSlot<IGLWindowDevice>::Get();
    ASSERT_NE(window, nullptr);
    GLWrapper& api = m_Device->GetWrapper();
    const auto windowPixel = [&](int32_t x, int32_t y)
    {
        api.BindFramebuffer(1, kDefaultContextObject);
        uint8_t pixel[4] = {};
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return Pixel{pixel[0], pixel[1], pixel[2], pixel[3]};
    };

    BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    m_Device->Clear(1, blue, 1.0f, 0);
    // While the window's framebuffer is the back buffer there is nothing to blit.
    window->BlitToDefaultFramebuffer(color, 16, 16, 64, 64);
    EXPECT_EQ(windowPixel(40, 40), (Pixel{0, 0, 255, 255}));

    m_Device->SetBackBufferColorDepthSurface(color, depth);
    m_Device->SetRenderTargets(m_Device->GetFramebuffers()->BackBufferSetup());
    m_Device->SetViewport({0, 0, 16, 16});
    const float red[4] = {1, 0, 0, 1};
    m_Device->Clear(1, red, 1.0f, 0);
    // A scissor left by the frame does not clip the blit.
    m_Device->SetScissorRect({0, 0, 2, 2});
    window->BlitToDefaultFramebuffer(color, 16, 16, 64, 64);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(windowPixel(40, 40), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(windowPixel(63, 63), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(windowPixel(64, 64), (Pixel{0, 0, 255, 255})) << "only the target rectangle is written";
    // One size: a plain copy.
    const float green[4] = {0, 1, 0, 1};
    m_Device->DisableScissor();
    m_Device->Clear(1, green, 1.0f, 0);
    window->BlitToDefaultFramebuffer(color, 16, 16, 16, 16);
    EXPECT_EQ(windowPixel(8, 8), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(windowPixel(40, 40), (Pixel{255, 0, 0, 255}));
    m_Device->EndFrame();

    m_Device->SetBackBufferColorDepthSurface(savedColor, savedDepth);
    m_Device->SetRenderTargets(m_Device->GetFramebuffers()->BackBufferSetup());
    m_Device->DeallocRenderSurface(savedColor);
    m_Device->DeallocRenderSurface(savedDepth);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
    EXPECT_EQ(m_Device->GetFramebuffers()->DefaultFramebuffer(), kDefaultContextObject);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneOnLlvmpipe, CopiesBetweenTexturesOfOneBlockSizeAndOneMipLevel)
{
    const TextureID source = m_Device->CreateTextureID();
    const TextureID destination = m_Device->CreateTextureID();
    std::vector<uint8_t> chain;
    for (int32_t level = 0, size = 16; level < 5; ++level, size /= 2)
        for (int32_t i = 0; i < size * size; ++i)
            chain.insert(chain.end(), {uint8_t(10 * level), 1, 2, 255});
    m_Device->UploadTexture2D(source, 2, chain.data(), chain.size(), 16, 16, kFormatRGBA8_UNorm, 5, 0, 0);
    std::vector<uint8_t> zeros(chain.size(), 0);
    m_Device->UploadTexture2D(destination, 2, zeros.data(), zeros.size(), 16, 16, kFormatRGBA8_UNorm, 5, 0, 0);
    // Mip 4 of a 16-pixel texture is one pixel wide.
    m_Device->CopyTextureElement(source, 0, 4, destination, 0, 4);
    CoreLogCapture log;
    const TextureID half = m_Device->CreateTextureID();
    std::vector<uint8_t> halfData(16 * 16 * 2, 0);
    m_Device->UploadTexture2D(half, 2, halfData.data(), halfData.size(), 16, 16, kFormatR16_SFloat, 1, 0, 0);
    m_Device->CopyTexture(source, half);
    EXPECT_EQ(log.Count("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                        "formats: src=32856, blockSize=4 ; dst=33325, blockSize=2)"),
              1u);
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));

    if (ES())
        return; // ES reads textures back only through framebuffers.
    const GLTextureRecord* record = FindTextureRecord(destination);
    ASSERT_NE(record, nullptr);
    GLWrapper& api = m_Device->GetWrapper();
    using GetTexImage = void(APIENTRYP)(GLenum, GLint, GLenum, GLenum, void*);
    auto getTexImage = reinterpret_cast<GetTexImage>(GetGLPlatform().getProcAddress("glGetTexImage"));
    ASSERT_NE(getTexImage, nullptr);
    api.BindTexture(record->texture, GL_TEXTURE_2D);
    uint8_t level4[4] = {};
    getTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, level4);
    EXPECT_EQ(level4[0], 40);
    uint8_t level3[2 * 2 * 4] = {};
    getTexImage(GL_TEXTURE_2D, 3, GL_RGBA, GL_UNSIGNED_BYTE, level3);
    EXPECT_EQ(level3[0], 0) << "only the one level was copied";
    for (TextureID id : {source, destination, half})
        m_Device->DeleteTexture(id);
}

TEST_P(SceneOnLlvmpipe, APlugInsGLErrorIsReportedAndTheFrameStillPresents)
{
    BeginFrame();
    CoreLogCapture log;
    m_Device->BeforePluginEvent();
    m_Device->GetWrapper().gl.glEnable(0);
    m_Device->AfterPluginEvent();
    EXPECT_EQ(log.Count("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range"), 1u);
    const float green[4] = {0, 1, 0, 1};
    m_Device->Clear(1, green, 1.0f, 0);
    m_Device->EndFrame();
    m_Device->PresentFramePlatform();
    EXPECT_EQ(m_Device->GetWrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.Count("OPENGL NATIVE PLUG-IN ERROR"), 1u);
}

INSTANTIATE_TEST_SUITE_P(CoreAndES, SceneOnLlvmpipe,
                         ::testing::Values(EGLContextKind::DesktopCore, EGLContextKind::ES3),
                         [](const ::testing::TestParamInfo<EGLContextKind>& info)
                         { return info.param == EGLContextKind::ES3 ? "ES" : "Core"; });
} // namespace
