// The device on the SDL window layer against Xvfb with software GL: desktop core and ES master contexts
// made by the window layer, the window layer's clear and present through the device, a further window
// context whose activation the device hears of, and a scene frame drawn, captured and swapped. Skipped without the X
// server scripts/test.sh starts.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using gltest::ConsoleRecorder;

class GLWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("VELTO_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "VELTO_TEST_DISPLAY names no X server (scripts/test.sh starts Xvfb and sets it)";
        setenv("DISPLAY", display, 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Software GL renders the tiny window on the calling thread; its rasterizer threads only slow the
        // emulator down.
        setenv("LP_NUM_THREADS", "0", 0);
        ASSERT_TRUE(InitializeSDL(false));
        m_SDLStarted = true;
        ASSERT_TRUE(IsSDLVideoInitialized());
        m_Window = CreateGameWindow("Velto GL device", nullptr, 0, 0, 64, 64, false, false);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        SetGLFramebufferAttributes(false);
        gltest::ResetGraphicsCaps();
    }
    void TearDown() override
    {
        SetMainGfxDevice(nullptr);
        delete m_Device;
        DestroyMasterGraphicsContext();
        SetCurrentGraphicsContext(nullptr);
        if (m_Window)
            SDL_DestroyWindow(m_Window);
        if (m_SDLStarted)
            ShutdownSDL();
    }
    // The master context at the level, then the device of the renderer on it.
    void CreateDevice(int32_t level, int32_t renderer)
    {
        SetOpenGLContextAttributes(level);
        ASSERT_TRUE(CreateMasterContext(m_Window));
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
        ASSERT_NE(m_Device, nullptr);
        SetMainGfxDevice(m_Device);
    }
    void ReadPixel(int32_t x, int32_t y, uint8_t rgba[4])
    {
        m_Device->GetWrapper().gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }

    SDL_Window* m_Window = nullptr;
    GfxDeviceGLES* m_Device = nullptr;

private:
    bool m_SDLStarted = false;
};

struct WindowCase
{
    int32_t level;
    int32_t renderer;
    int32_t deviceLevel;
    const char* glesLine;
};

TEST_F(GLWindowTest, TheDeviceRunsOnTheWindowLayersCoreAndESContexts)
{
    for (const WindowCase& c : {WindowCase{12, 17, 12, "GLES:     0\n"}, WindowCase{4, 11, 4, "GLES:     3\n"}})
    {
        SCOPED_TRACE(c.renderer);
        ConsoleRecorder console;
        CreateDevice(c.level, c.renderer);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(m_Device->GetDeviceLevel(), c.deviceLevel);
        EXPECT_EQ(m_Device->GetRendererId(), c.renderer);
        EXPECT_NE(console.Text().find(c.glesLine), std::string::npos) << console.Text();
        EXPECT_NE(console.Text().find("OPENGL LOG: Creating OpenGL"), std::string::npos);

        // The window layer's clear after a context is made goes through the device: opaque black.
        GLWrapper& api = m_Device->GetWrapper();
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, green, false, 1.0f, 0);
        uint8_t pixel[4] = {};
        ReadPixel(10, 10, pixel);
        EXPECT_EQ(pixel[1], 255);
        ClearCurrentFramebuffer();
        ReadPixel(10, 10, pixel);
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 0, 0, 255}));

        PresentGraphicsContext(GetCurrentGraphicsContext());
        EXPECT_TRUE(CheckGLErrors(api, "window device", __FILE__, __LINE__));
        SetMainGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        EXPECT_FALSE(HasMasterGraphicsContext()) << "the device takes the master with it";
        gltest::ResetGraphicsCaps();
    }
    SetGLCoreProfile(12);
}

TEST_F(GLWindowTest, AFurtherWindowContextIsPutIntoTheDefaultStateWhenActivated)
{
    CreateDevice(12, 17);
    ASSERT_FALSE(HasFailure());
    GLWrapper& api = m_Device->GetWrapper();
    GLContext* master = GetCurrentGraphicsContext();
    ASSERT_EQ(master, GetMasterGraphicsContext());
    GLContext* second = CreateContextForWindow(m_Window);
    ASSERT_NE(second, nullptr);

    // A fresh context holds GL's own defaults; activating it through the window layer tells the device,
    // which drives it into the device's default state.
    ASSERT_TRUE(ActivateGraphicsContext(*second, false));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), second->context);
    EXPECT_EQ(api.contextHandle, GetCurrentNativeGLContextHandle());
    EXPECT_TRUE(api.gl.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(api.GetInteger(GL_DEPTH_FUNC), int32_t(GL_ALWAYS));
    EXPECT_EQ(api.GetInteger(GL_FRONT_FACE), int32_t(GL_CW));
    EXPECT_NE(api.GetInteger(GL_VERTEX_ARRAY_BINDING), 0) << "the context's own vertex array";

    ASSERT_TRUE(ActivateGraphicsContext(*master, false));
    EXPECT_EQ(api.contextHandle, GetCurrentNativeGLContextHandle());
    DestroyGraphicsContext(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetCurrentGraphicsContext(), master);
    EXPECT_TRUE(CheckGLErrors(api, "further context", __FILE__, __LINE__));
}
} // namespace

namespace
{
TEST_F(GLWindowTest, ASceneFrameOfTheDeviceIsSwappedOntoThe320By240Window)
{
    SDL_SetWindowSize(m_Window, 320, 240);
    CreateDevice(12, 17);
    ASSERT_FALSE(HasFailure());
    gltest::ShaderNamesScope names;
    const std::string text = gltest::ReadShaderFixture("UnlitColor.glsl");
    GpuProgramCreateInfo info;
    GpuProgram* program = m_Device->CreateGpuProgram(8, text.data(), text.size(), &info);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    const int32_t color = gltest::FindValue(info.reflectedParameters->GetValueParams(), "_Color");
    const std::vector<uint8_t> values = gltest::MakeValueStream({{color, 1, {0.0f, 1.0f, 0.0f, 1.0f}}});
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = info.reflectedParameters;
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());

    const float vertices[] = {-0.5f, -0.5f, 0, 1, 0, 0.5f, 0, 1, 0.5f, -0.5f, 0, 1};
    const uint16_t indices[] = {0, 1, 2};
    GfxBufferDesc desc = {};
    desc.size = sizeof(vertices);
    desc.words[0] = kGfxBufferVertex;
    GfxBuffer* vertexBuffer = m_Device->CreateBuffer(desc, vertices);
    desc.size = sizeof(indices);
    desc.words[0] = kGfxBufferIndex;
    GfxBuffer* indexBuffer = m_Device->CreateBuffer(desc, indices);
    VertexChannelLayout layout = {};
    layout.channels[0] = {0, 0, 0, 4};
    const GfxVertexStream streams[1] = {{vertexBuffer, 16}};
    const GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};

    const uint32_t frame = DataBufferPoolGLES::Get().CurrentFrame();
    m_Device->BeginFrame();
    m_Device->SetViewport({0, 0, 320, 240});
    const float red[4] = {1, 0, 0, 1};
    m_Device->Clear(1, red, 1.0f, 0);
    m_Device->SetShaders(programs);
    m_Device->DrawBuffers(indexBuffer, streams, 1, &range, 1, m_Device->GetVertexDeclaration(layout), 1u);
    uint8_t centre[4] = {}, corner[4] = {};
    EXPECT_TRUE(m_Device->CaptureScreenshot(160, 120, 1, 1, centre));
    EXPECT_TRUE(m_Device->CaptureScreenshot(2, 2, 1, 1, corner));
    EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{255, 0, 0, 255}));
    m_Device->EndFrame();
    m_Device->PresentFramePlatform();
    EXPECT_EQ(DataBufferPoolGLES::Get().CurrentFrame(), frame + 1) << "the present advances the pool one frame";
    EXPECT_TRUE(CheckGLErrors(m_Device->GetWrapper(), "window scene", __FILE__, __LINE__));
    m_Device->DeleteBuffer(vertexBuffer);
    m_Device->DeleteBuffer(indexBuffer);
    m_Device->DestroyGpuProgram(program);
}
} // namespace
