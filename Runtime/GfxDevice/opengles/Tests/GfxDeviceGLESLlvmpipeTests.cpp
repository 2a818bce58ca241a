// The device on Mesa's software renderer through EGL (no X server): start-up lines and announcements,
// the detected capabilities, the default state as GL reports it, clears read back from the pbuffer, the
// format table against real uploads and framebuffers, and error reports. Skipped without EGL.

#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/Graphics/Formats/GraphicsFormat.h"
#include "Runtime/Platform/Linux/Window/WindowServices.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using gltest::ConsoleRecorder;
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;

size_t FindLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

std::vector<int32_t> s_Engine;

void RecordEngine(int32_t event)
{
    s_Engine.push_back(event);
}

TEST(GfxDeviceGLESOnLlvmpipe, CoreDevicePrintsTheDriverAndAnnouncesItself)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    s_Engine.clear();
    gltest::PluginEventRecorder plugins;
    GetEngineCallbacks().graphicsDeviceEvent.Register(&RecordEngine);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    const std::vector<std::string> lines = console.Lines();

    const size_t renderer = FindLine(lines, "Renderer: llvmpipe (LLVM 15.0.6, ");
    ASSERT_LT(renderer + 4, lines.size()) << console.Text();
    EXPECT_EQ(lines[renderer + 1], "Vendor:   Mesa/X.org");
    EXPECT_EQ(lines[renderer + 2], "Version:  4.5 (Core Profile) Mesa 22.3.6");
    EXPECT_EQ(lines[renderer + 3], "GLES:     0");
    // The extension names follow in pieces of at most 1023 characters.
    const std::string extensions = GetExtensionsString(device->GetWrapper()).c_str();
    const size_t creation = FindLine(lines, "OPENGL LOG: Creating", renderer);
    ASSERT_LT(creation, lines.size());
    std::string joined;
    for (size_t i = renderer + 4; i < creation; ++i)
    {
        EXPECT_LE(lines[i].size(), 1023u);
        if (i + 1 < creation)
        {
            EXPECT_EQ(lines[i].size(), 1023u);
        }
        joined += lines[i];
    }
    EXPECT_EQ(joined, extensions);
    EXPECT_EQ(creation - renderer - 4, (extensions.size() + 1022) / 1023);
    const std::string expected = "OPENGL LOG: Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 4.5> ; "
                                 "Context handle " +
                                 std::to_string(int32_t(device->GetWrapper().contextHandle));
    EXPECT_EQ(lines[creation], expected);

    ASSERT_EQ(plugins.events.size(), 1u);
    EXPECT_EQ(plugins.events[0].renderer, 17);
    EXPECT_EQ(plugins.events[0].event, 0);
    EXPECT_EQ(s_Engine, (std::vector<int32_t>{0}));
    delete device;
    EXPECT_EQ(s_Engine, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(plugins.events.size(), 2u);
    EXPECT_EQ(plugins.events[1].event, 1);
    GetEngineCallbacks().graphicsDeviceEvent.Unregister(&RecordEngine);
}

TEST(GfxDeviceGLESOnLlvmpipe, CoreCapabilities)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.gl.contextLevel, 12);
    EXPECT_EQ(uint32_t(caps.shaderCapabilities), 0x23ffffu);
    EXPECT_EQ(caps.maxTextureUnits, 32);
    EXPECT_EQ(caps.gl.maxVertexAttributes, 15);
    EXPECT_EQ(caps.maxRenderTargets, 8);
    EXPECT_EQ(caps.gl.maxSamples, 4);
    EXPECT_EQ(caps.gl.maxUniformBufferBindings, 64);
    EXPECT_EQ(caps.gl.maxShaderStorageBindings, 24);
    EXPECT_EQ(caps.gl.maxAtomicCounterBindings, 8);
    EXPECT_EQ(caps.maxRandomWriteTargets, 24);
    EXPECT_EQ(caps.gl.maxTransformFeedbackBuffers, 4);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxCubemapSize, 16384);
    EXPECT_EQ(caps.maxRenderTextureSize, 16384);
    EXPECT_EQ(caps.maxTextureArraySlices, 2048);
    EXPECT_EQ(std::vector<int32_t>(caps.gl.programTypes, caps.gl.programTypes + caps.gl.programTypeCount),
              (std::vector<int32_t>{6, 7, 8}));
    EXPECT_EQ(caps.copyTextureSupport, 0x1f);
    EXPECT_EQ(caps.sparseTextureSupport, 0);
    EXPECT_EQ(caps.videoMemoryMB, 512.0f) << "the GLX renderer query is not among the GL extension names";
    EXPECT_EQ(caps.activeTier, 2);
    delete device;
}

TEST(GfxDeviceGLESOnLlvmpipe, ForcedLevelNamesItsLevelOverTheDriversVersion)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    gltest::CommandLineScope commandLine({"-force-glcore33"});
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceLevel(), 6);
    EXPECT_NE(console.Text().find("Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 3.3> ;"),
              std::string::npos)
        << console.Text();
    delete device;
}

TEST(GfxDeviceGLESOnLlvmpipe, ESDevice)
{
    EGLTestPlatform platform(EGLContextKind::ES3);
    VELTO_REQUIRE_EGL(platform);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(device->GetDeviceLevel(), 4);
    EXPECT_EQ(device->GetRendererId(), 11);
    EXPECT_NE(console.Text().find("GLES:     3\n"), std::string::npos);
    EXPECT_EQ(caps.driverInfo, "Mesa 22.3.6");
    EXPECT_EQ(std::vector<int32_t>(caps.gl.programTypes, caps.gl.programTypes + caps.gl.programTypeCount),
              (std::vector<int32_t>{4, 3, 2}));
    EXPECT_NE(console.Text().find("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES "
                                  "3.1 AEP> ; Context handle "),
              std::string::npos)
        << console.Text();
    delete device;
}

int32_t Query(GLWrapper& api, uint32_t pname)
{
    return api.GetInteger(pname);
}

TEST(GfxDeviceGLESOnLlvmpipe, DefaultStateAsGLReportsIt)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    EXPECT_TRUE(api.gl.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Query(api, GL_DEPTH_FUNC), int32_t(GL_ALWAYS));
    EXPECT_EQ(Query(api, GL_DEPTH_WRITEMASK), 0);
    EXPECT_TRUE(api.gl.glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Query(api, GL_CULL_FACE_MODE), int32_t(GL_BACK));
    EXPECT_EQ(Query(api, GL_FRONT_FACE), int32_t(GL_CW));
    EXPECT_FALSE(api.gl.glIsEnabled(GL_BLEND));
    EXPECT_FALSE(api.gl.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(api.gl.glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(Query(api, GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(Query(api, GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(Query(api, GL_ACTIVE_TEXTURE), int32_t(GL_TEXTURE0));
    EXPECT_EQ(Query(api, GL_CURRENT_PROGRAM), 0);
    EXPECT_NE(Query(api, GL_VERTEX_ARRAY_BINDING), 0) << "a core context draws only with a vertex array";
    EXPECT_TRUE(CheckGLErrors(api, "default state", __FILE__, __LINE__));
    delete device;
}

TEST(GfxDeviceGLESOnLlvmpipe, ClearsReadBackFromThePbuffer)
{
    for (EGLContextKind kind : {EGLContextKind::DesktopCore, EGLContextKind::ES3})
    {
        EGLTestPlatform platform(kind);
        VELTO_REQUIRE_EGL(platform);
        ConsoleRecorder console;
        GfxDeviceGLES* device = platform.CreateDevice();
        ASSERT_NE(device, nullptr);
        GLWrapper& api = device->GetWrapper();
        const auto readPixel = [&api]
        {
            uint8_t pixel[4] = {};
            api.gl.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            return std::vector<int>(pixel, pixel + 4);
        };
        const float red[4] = {1, 0, 0, 1};
        api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, red, false, 1.0f, 0);
        EXPECT_EQ(readPixel(), (std::vector<int>{255, 0, 0, 255}));
        const float green[4] = {0, 1, 0, 0};
        const float alpha[4] = {0, 0, 0, 1};
        api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, green, false, 1.0f, 0);
        api.ClearFramebuffer(GL_COLOR_BUFFER_BIT, alpha, true, 1.0f, 0);
        EXPECT_EQ(readPixel(), (std::vector<int>{0, 255, 0, 255}));
        EXPECT_TRUE(CheckGLErrors(api, "clear", __FILE__, __LINE__));
        delete device;
    }
}

TEST(GfxDeviceGLESOnLlvmpipe, TheWindowClearIgnoresTheMasksAndScissorInForceAndKeepsThem)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    GLWrapper& api = device->GetWrapper();
    const GLFunctionTable& gl = api.gl;
    // Green, depth 0.5 and stencil 7 everywhere; then a frame's state: red and depth writes off, stencil
    // writes to the low four bits, a scissor of one pixel in the corner.
    gl.glDepthMask(GL_TRUE);
    const float green[4] = {0, 1, 0, 1};
    api.ClearFramebuffer(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, green, false, 0.5f, 7);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glStencilMask(0x0F);
    gl.glScissor(0, 0, 1, 1);
    api.EnableCapability(kGLCapScissorTest);

    IGLWindowDevice* window = InterfaceSlot<IGLWindowDevice>::Get();
    ASSERT_NE(window, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    window->ClearDefaultFramebuffer(blue);

    uint8_t pixel[4] = {};
    gl.glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 0, 255, 255}));
    float depth = 0.0f;
    gl.glReadPixels(100, 100, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
    uint8_t stencil = 0xFF;
    gl.glReadPixels(100, 100, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0);

    int32_t colorMask[4] = {};
    gl.glGetIntegerv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_EQ(std::vector<int32_t>(colorMask, colorMask + 4), (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(api.GetInteger(GL_DEPTH_WRITEMASK), 0);
    EXPECT_EQ(api.GetInteger(GL_STENCIL_WRITEMASK), 0x0F);
    EXPECT_TRUE(gl.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(CheckGLErrors(api, "window clear", __FILE__, __LINE__));
    delete device;
}

// The rows marked sampleable upload a 4 x 4 image; the rows marked renderable make a complete
// framebuffer. Returns the rows that failed.
std::vector<int32_t> RowsFailingTheirUsage(GLWrapper& api)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLFunctionTable& gl = api.gl;
    std::vector<int32_t> failing;
    std::vector<uint8_t> zeros(4 * 4 * 16, 0);
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    for (int32_t pf = 1; pf < kPixelFormatCount; ++pf)
    {
        const uint32_t usage = caps.gl.pixelFormatUsage[pf];
        // Rows 137 to 140 stand for the device-default render-texture formats, not GL formats of their own.
        if (!(usage & (kGLFormatSample | kGLFormatRender)) || pf >= 137)
            continue;
        const GLFormatEntry& row = GetGLFormatEntry(api.Tables(), pf);
        bool ok = true;
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        if (row.format == 0)
            gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, row.internalFormat, 4, 4, 0, GetBlockSize(pf), zeros.data());
        else
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(row.internalFormat), 4, 4, 0, row.format, row.type, zeros.data());
        ok = gl.glGetError() == GL_NO_ERROR;
        if (ok && (usage & kGLFormatRender))
        {
            GLuint framebuffer = 0;
            gl.glGenFramebuffers(1, &framebuffer);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            const bool depth = IsDepthFormat(pf);
            const bool stencil = IsStencilFormat(pf);
            const GLenum attachment = depth && stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                      : depth          ? GL_DEPTH_ATTACHMENT
                                      : stencil        ? GL_STENCIL_ATTACHMENT
                                                       : GL_COLOR_ATTACHMENT0;
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
            ok = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                 gl.glGetError() == GL_NO_ERROR;
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.glDeleteFramebuffers(1, &framebuffer);
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &texture);
        if (!ok)
            failing.push_back(pf);
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
    }
    return failing;
}

TEST(GfxDeviceGLESOnLlvmpipe, FormatRowsUploadAndRenderAsTheirUsageSays)
{
    for (EGLContextKind kind : {EGLContextKind::DesktopCore, EGLContextKind::ES3})
    {
        SCOPED_TRACE(kind == EGLContextKind::ES3 ? "ES" : "core");
        EGLTestPlatform platform(kind);
        VELTO_REQUIRE_EGL(platform);
        ConsoleRecorder console;
        GfxDeviceGLES* device = platform.CreateDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(RowsFailingTheirUsage(device->GetWrapper()), std::vector<int32_t>{});
        ApplyDefaultGLState(device->GetWrapper(), *device->GetContextRegistry());
        delete device;
    }
}

TEST(GfxDeviceGLESOnLlvmpipe, ARawInvalidEnumIsReported)
{
    EGLTestPlatform platform(EGLContextKind::DesktopCore);
    VELTO_REQUIRE_EGL(platform);
    ConsoleRecorder console;
    GfxDeviceGLES* device = platform.CreateDevice();
    ASSERT_NE(device, nullptr);
    device->GetWrapper().gl.glEnable(0);
    CoreLogCapture log;
    EXPECT_FALSE(CheckGLErrors(device->GetWrapper(), nullptr, __FILE__, __LINE__));
    EXPECT_TRUE(log.Contains("GL_INVALID_ENUM: enum argument out of range"));
    delete device;
}
} // namespace
