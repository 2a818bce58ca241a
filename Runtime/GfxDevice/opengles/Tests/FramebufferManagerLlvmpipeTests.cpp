// The framebuffer layer on Mesa's llvmpipe through EGL, with GL calls counted and state read back: the
// cache, depth-only targets, deferred viewports, surface destruction in this and another context,
// pixels of a render texture, the window's bits and scaled multisample blits. Skipped without EGL.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/EGLTestPlatform.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallCounter.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Runtime/Platform/Linux/Window/SDLWindow.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using gltest::EGLContextKind;
using gltest::EGLTestPlatform;
using gltest::GLCallCounter;

// The render-texture formats the device is asked for: 0 is four 8-bit channels; depth index 2 is 24-bit
// depth with stencil.
constexpr int32_t kColorRT = 0;
constexpr int32_t kDepthWithStencil = 2;

class FramebuffersOnLlvmpipe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Platform = std::make_unique<EGLTestPlatform>(EGLContextKind::DesktopCore);
        if (!m_Platform->Available())
            GTEST_SKIP() << "no EGL/llvmpipe context: " << m_Platform->Reason();
        m_Device = m_Platform->CreateDevice();
        ASSERT_NE(m_Device, nullptr);
    }
    void TearDown() override
    {
        delete m_Device;
        m_Platform.reset();
    }
    GLWrapper& Api() { return m_Device->GetWrapper(); }
    FramebufferManagerGLES& Manager() { return *m_Device->GetFramebuffers(); }
    RenderSurfaceHandle Color(int32_t width, int32_t height, int32_t dimension = 2, int32_t depth = 1,
                              uint32_t flags = 0)
    {
        return m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, depth, dimension,
                                                  kColorRT, flags);
    }
    RenderSurfaceHandle Depth(int32_t width, int32_t height)
    {
        return m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), width, height, 1, 1, 2,
                                                  kDepthWithStencil, 0);
    }
    GLint Integer(GLenum pname)
    {
        GLint value = -1;
        Api().gl.glGetIntegerv(pname, &value);
        return value;
    }

    gltest::ConsoleRecorder m_Console;
    std::unique_ptr<EGLTestPlatform> m_Platform;
    GfxDeviceGLES* m_Device = nullptr;
};

TEST_F(FramebuffersOnLlvmpipe, SetupsDifferingInFaceSliceOrLevelGetTheirOwnFramebuffers)
{
    RenderSurfaceHandle cube = Color(16, 16, 4);
    RenderSurfaceHandle array = Color(16, 16, 5, 4);
    RenderSurfaceHandle mipped = Color(16, 16, 2, 1, kSurfaceFlagMipmaps);
    struct Case
    {
        const char* name;
        RenderSurfaceHandle surface;
        void (*vary)(RenderTargetSetup&);
    } cases[] = {{"cube face", cube, [](RenderTargetSetup& s) { s.cubeFace = 3; }},
                 {"depth slice", array, [](RenderTargetSetup& s) { s.depthSlice = 2; }},
                 {"mip level", mipped, [](RenderTargetSetup& s) { s.mipLevel = 1; }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTargetSetup first = gltest::OneColourTarget(c.surface, nullptr);
        first.cubeFace = c.surface->dimension == 4 ? 0 : -1;
        RenderTargetSetup second = first;
        c.vary(second);
        GLCallCounter counter(Api());
        const ContextObjectHandle a = Manager().GetOrCreateFramebuffer(first);
        const ContextObjectHandle b = Manager().GetOrCreateFramebuffer(second);
        EXPECT_NE(a, b);
        EXPECT_EQ(counter.Count("glGenFramebuffers"), 2u);
        counter.Clear();
        Manager().RequestRenderTargets(second);
        Manager().ApplyPendingTarget();
        EXPECT_EQ(counter.Count("glGenFramebuffers"), 0u);
        EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), GLint(b.name));
        EXPECT_EQ(Api().gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    EXPECT_EQ(Api().gl.glGetError(), GLenum(GL_NO_ERROR));
    Manager().RequestRenderTargets(Manager().BackBufferSetup());
    for (RenderSurfaceHandle surface : {cube, array, mipped})
        m_Device->DestroyRenderSurface(surface);
}

TEST_F(FramebuffersOnLlvmpipe, AFailedColourSurfaceWithDepthIsADepthOnlyTarget)
{
    RenderSurfaceHandle failed = m_Device->AllocRenderSurface(true);
    InitDummySurface(*failed, true, 32, 32);
    RenderSurfaceHandle depth = Depth(32, 32);
    const RenderTargetSetup setup = gltest::OneColourTarget(failed, depth);
    const FramebufferKey key = MakeFramebufferKey(setup);
    EXPECT_EQ(key.colorCount, 0u);
    EXPECT_EQ(key.hasDepth, 1);
    Manager().RequestRenderTargets(setup);
    Manager().ApplyPendingTarget();
    EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(Api().gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint type = 0;
    Api().gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_TEXTURE);
    Manager().RequestRenderTargets(Manager().BackBufferSetup());
    m_Device->DestroyRenderSurface(depth);
    m_Device->DestroyRenderSurface(failed);
}

TEST_F(FramebuffersOnLlvmpipe, ViewportsWaitForTheBindAndRepeatNothing)
{
    RenderSurfaceHandle color = Color(64, 32);
    Manager().SetViewport({1, 2, 3, 4});
    Manager().RequestRenderTargets(gltest::OneColourTarget(color, nullptr));
    const GfxRectInt full = {0, 0, 64, 32};
    EXPECT_EQ(std::memcmp(&Manager().RequestedViewport(), &full, sizeof(full)), 0);
    EXPECT_EQ(std::memcmp(&Manager().RequestedScissor(), &full, sizeof(full)), 0);
    GLCallCounter counter(Api());
    Manager().SetViewport({4, 4, 16, 16});
    EXPECT_EQ(counter.Count("glViewport"), 0u) << "pending: nothing is bound yet";
    Manager().ApplyPendingTarget();
    ASSERT_EQ(counter.Count("glViewport"), 1u);
    EXPECT_EQ(counter.CallsNamed("glViewport")[0].args, (std::vector<double>{4, 4, 16, 16}));
    Manager().SetViewport({4, 4, 16, 16});
    Manager().SetViewport({4, 4, 16, 16});
    EXPECT_EQ(counter.Count("glViewport"), 1u);
    GLint viewport[4] = {};
    Api().gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    // Binding the bound target again costs no framebuffer, viewport or scissor call.
    Manager().RequestRenderTargets(Manager().BoundSetup());
    Manager().SetViewport({4, 4, 16, 16});
    counter.Clear();
    Manager().ApplyPendingTarget();
    EXPECT_EQ(counter.Count("glBindFramebuffer") + counter.Count("glScissor") + counter.Count("glGenFramebuffers"), 0u);
    Manager().RequestRenderTargets(Manager().BackBufferSetup());
    m_Device->DestroyRenderSurface(color);
}

TEST_F(FramebuffersOnLlvmpipe, DestroyingTheRequestedTargetFallsBackToTheBackBuffer)
{
    RenderSurfaceHandle color = Color(32, 32);
    RenderSurfaceHandle depth = Depth(32, 32);
    Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr));
    Manager().RequestRenderTargets(gltest::OneColourTarget(color, depth));
    Manager().ApplyPendingTarget();
    const size_t before = Manager().CacheSize();
    CoreLogCapture log;
    GLCallCounter counter(Api());
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u);
    EXPECT_EQ(counter.Count("glDeleteFramebuffers"), 2u);
    EXPECT_GE(counter.Count("glFramebufferTexture2D"), 2u) << "attachments are detached first";
    EXPECT_EQ(Manager().CacheSize(), before - 2);
    EXPECT_EQ(Manager().RequestedSetup().color[0], &Manager().BackBufferColor());
    EXPECT_EQ(Manager().BoundSetup().color[0], &Manager().BackBufferColor());
    EXPECT_TRUE(Manager().IsRequestedValid());
    EXPECT_TRUE(Manager().IsBoundValid());
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), &Manager().BackBufferColor());
    m_Device->DestroyRenderSurface(depth);
    EXPECT_EQ(log.Count("RenderTexture warning"), 1u) << "a surface of no active target is quiet";
}

TEST_F(FramebuffersOnLlvmpipe, ASurfaceDestroyedInAnotherContextIsPurgedWhenThatContextActivates)
{
    GLContext* master = m_Platform->Master();
    GLContext* other = m_Platform->CreateContext();
    ASSERT_NE(other, nullptr);
    RenderSurfaceHandle color = Color(16, 16);
    ASSERT_TRUE(MakeGraphicsContextCurrent(*other));
    SetCurrentGraphicsContext(other);
    m_Device->SetActiveContext(other);
    FramebufferManagerGLES* second = m_Device->GetFramebuffers();
    second->RequestRenderTargets(gltest::OneColourTarget(color, nullptr));
    second->ApplyPendingTarget();
    const size_t withSurface = second->CacheSize();

    ASSERT_TRUE(MakeGraphicsContextCurrent(*master));
    SetCurrentGraphicsContext(master);
    m_Device->SetActiveContext(master);
    ASSERT_NE(m_Device->GetFramebuffers(), second);
    m_Device->DestroyRenderSurface(color);
    EXPECT_EQ(second->CacheSize(), withSurface) << "another context's framebuffers wait for it";
    EXPECT_EQ(second->DeferredCount(), 1u);
    EXPECT_FALSE(second->IsRequestedValid());

    ASSERT_TRUE(MakeGraphicsContextCurrent(*other));
    SetCurrentGraphicsContext(other);
    {
        GLCallCounter counter(Api());
        m_Device->SetActiveContext(other);
        EXPECT_EQ(counter.Count("glDeleteFramebuffers"), 1u);
    }
    EXPECT_EQ(m_Device->GetFramebuffers(), second);
    EXPECT_EQ(second->CacheSize(), withSurface - 1);
    EXPECT_EQ(second->DeferredCount(), 0u);
    EXPECT_EQ(second->RequestedSetup().color[0], &second->BackBufferColor());

    ASSERT_TRUE(MakeGraphicsContextCurrent(*master));
    SetCurrentGraphicsContext(master);
    m_Device->SetActiveContext(master);
    m_Device->GetContextRegistry()->DestroyContext(reinterpret_cast<uintptr_t>(other->context));
    DestroyGraphicsContext(other);
}

TEST_F(FramebuffersOnLlvmpipe, ARenderTextureHoldsItsClearAndTheBackBufferIsTheWindow)
{
    RenderSurfaceHandle color = Color(64, 64);
    RenderSurfaceHandle depth = Depth(64, 64);
    Manager().RequestRenderTargets(gltest::OneColourTarget(color, depth));
    Manager().ApplyPendingTarget();
    const GLFunctionTable& gl = Api().gl;
    gl.glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // The default state writes no depth; the raw clear opens the mask for itself.
    gl.glDepthMask(GL_TRUE);
    gl.glClearDepth(0.5);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glDepthMask(GL_FALSE);
    Api().BindFramebuffer(1, Manager().BoundFramebuffer());
    uint8_t pixel[4] = {};
    gl.glReadPixels(31, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    EXPECT_EQ(pixel[3], 255);
    float depthValue = 0.0f;
    gl.glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthValue);
    EXPECT_NEAR(depthValue, 0.5f, 1e-6f);

    Manager().RequestRenderTargets(Manager().BackBufferSetup());
    Manager().ApplyPendingTarget();
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0) << "the pbuffer";
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    Api().BindFramebuffer(1, kDefaultContextObject);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(FramebuffersOnLlvmpipe, TheWindowReportsItsBits)
{
    Api().BindFramebuffer(0, kDefaultContextObject);
    const DefaultFramebufferBits bits = Api().QueryDefaultFramebufferBits();
    EXPECT_EQ(bits.redBits, 8);
    EXPECT_EQ(bits.greenBits, 8);
    EXPECT_EQ(bits.blueBits, 8);
    EXPECT_EQ(bits.alphaBits, 8);
    EXPECT_EQ(bits.depthBits, 24);
    EXPECT_EQ(bits.stencilBits, 8);
    EXPECT_EQ(bits.coverageSamples, 0);
    EXPECT_EQ(Api().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FramebuffersOnLlvmpipe, AScaledMultisampleBlitIsOneScaledResolve)
{
    GLWrapper& api = Api();
    if (!GLCaps().hasBlitScaled)
        GTEST_SKIP() << "the driver has no scaled resolve";
    const GLFunctionTable& gl = api.gl;
    GetGraphicsCaps().hasMultisampleTargets = true;
    const uint32_t samples = api.CreateRenderbuffer(4, 8, 64, 64);
    const uint32_t plain = api.CreateRenderbuffer(1, 8, 32, 32);
    ContextObjectHandle source = api.CreateFramebuffer(), destination = api.CreateFramebuffer();
    for (auto [framebuffer, renderbuffer] : {std::pair{source, samples}, std::pair{destination, plain}})
    {
        api.BindFramebuffer(0, framebuffer);
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    }
    api.BindFramebuffer(0, kDefaultContextObject);
    GLCallCounter counter(api);
    api.BlitFramebuffer(source, 3, destination, kNoContextObject, {0, 0, 64, 64}, {0, 0, 32, 32}, 0);
    const auto blits = counter.CallsNamed("glBlitFramebuffer");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].args[9], double(0x90BB)) << "GL_SCALED_RESOLVE_NICEST_EXT";
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(api.GetFramebufferBinding(0).name, 0u);
    uint32_t a = samples, b = plain;
    api.DeleteRenderbuffer(a);
    api.DeleteRenderbuffer(b);
    api.DeleteFramebuffer(source, kDefaultContextObject);
    api.DeleteFramebuffer(destination, kDefaultContextObject);
}
} // namespace
