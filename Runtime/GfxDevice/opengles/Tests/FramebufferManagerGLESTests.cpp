// The framebuffer layer on the fake driver: key order, the attachments of a new framebuffer, remembered
// cache hits, the clear and invalidation paths of tiled GPUs, store actions, the context registry and the
// colour count clamp.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using gltest::FakeGLDriver;

char s_OtherContext;

struct RecordedClear
{
    bool color, depth, stencil;
    float rgba[4];
};

class ClearRecorder : public IFramebufferDeviceHooks
{
public:
    void ClearBoundTarget(bool clearColor, bool clearDepth, bool clearStencil, const float color[4], float,
                          int32_t) override
    {
        clears.push_back({clearColor, clearDepth, clearStencil, {color[0], color[1], color[2], color[3]}});
    }
    void AppendPendingMipmap(RenderSurface* surface) override { mipmaps.push_back(surface); }
    std::vector<RecordedClear> clears;
    std::vector<RenderSurface*> mipmaps;
};

class FramebufferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gltest::ResetGraphicsCaps();
        m_Api.Init(12);
        m_State = std::make_unique<DeviceStateGLES>();
        m_State->api = &m_Api;
        m_Registry = std::make_unique<GLContextRegistry>(m_Api);
        m_Registry->SetDeviceHooks(&m_Hooks, m_State.get());
        m_Main = m_Registry->MakeContextCurrent(m_Api, GetCurrentNativeGLContextHandle());
        m_Fake.ClearCalls();
    }
    FramebufferManagerGLES& Manager() { return m_Registry->GetCurrentFramebufferManager(); }
    RenderSurfaceGLES* Surface(bool color, uint32_t renderbuffer, int32_t width = 64, int32_t height = 64)
    {
        m_Surfaces.emplace_back(new RenderSurfaceGLES());
        RenderSurfaceGLES* surface = m_Surfaces.back().get();
        std::memset(static_cast<void*>(surface), 0, sizeof(*surface));
        surface->width = width;
        surface->height = height;
        surface->depth = 1;
        surface->samples = 1;
        surface->dimension = 2;
        surface->isColor = color ? 1 : 0;
        surface->renderbuffer = renderbuffer;
        surface->format = color ? 8 : 85;
        return surface;
    }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    ClearRecorder m_Hooks;
    std::unique_ptr<DeviceStateGLES> m_State;
    std::unique_ptr<GLContextRegistry> m_Registry;
    GLContextRecord* m_Main = nullptr;
    std::vector<std::unique_ptr<RenderSurfaceGLES>> m_Surfaces;
};

TEST(FramebufferKeyOrder, FieldsCompareInTheirOrderAndEqualKeysMeet)
{
    FramebufferKey a;
    std::memset(&a, 0, sizeof(a));
    a.colorCount = 1;
    a.cubeFace = -1;
    FramebufferKey b = a;
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a == b);
    // Fields beyond the count do not take part.
    b.colorTextures[3] = 9;
    EXPECT_TRUE(a == b);
    // The depth fields count only with depth.
    b.depthTexture = 4;
    EXPECT_TRUE(a == b);
    b.hasDepth = 1;
    EXPECT_TRUE(a < b);
    // Face, slice and level are signed.
    FramebufferKey c = a;
    c.cubeFace = 2;
    EXPECT_TRUE(a < c);
    c = a;
    c.colorTextures[0] = 0x80000000u;
    EXPECT_TRUE(a < c) << "ids are unsigned";
    c = a;
    c.colorCount = 0;
    c.hasDepth = 1;
    EXPECT_TRUE(c < a) << "the colour count decides first";
}

TEST_F(FramebufferManagerTest, RenderbufferTargetsAttachTheirBuffersAndDrawBuffers)
{
    RenderSurfaceGLES* color = Surface(true, 41);
    RenderSurfaceGLES* depth = Surface(false, 42);
    depth->stencilRenderbuffer = 43;
    const ContextObjectHandle framebuffer = Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, depth));
    EXPECT_NE(framebuffer.name, 0u);
    std::vector<std::vector<double>> attached;
    for (const gltest::FakeGLCall& call : m_Fake.CallsNamed("glFramebufferRenderbuffer"))
        attached.push_back({call.args[1], call.args[3]});
    EXPECT_EQ(attached, (std::vector<std::vector<double>>{
                            {GL_COLOR_ATTACHMENT0, 41}, {GL_DEPTH_ATTACHMENT, 42}, {GL_STENCIL_ATTACHMENT, 43}}));
    EXPECT_EQ(m_Fake.CallsNamed("glDrawBuffer").size() + m_Fake.CallsNamed("glDrawBuffers").size(),
              GLCaps().hasDrawBuffers ? 1u : 0u);
    EXPECT_EQ(m_Api.GetFramebufferBinding(0).name, 0u) << "the previous binding is restored";
    m_Fake.ClearCalls();
    EXPECT_EQ(Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, depth)), framebuffer);
    EXPECT_TRUE(m_Fake.calls.empty());
}

TEST_F(FramebufferManagerTest, RememberedHitsAnswerOnlyTheirKeyAndGoWithTheirEntries)
{
    RenderSurfaceGLES* color = Surface(true, 41);
    const ContextObjectHandle first = Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr));
    EXPECT_EQ(Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr)), first);
    // Same surface, other renderbuffer: another key.
    color->renderbuffer = 51;
    const ContextObjectHandle second = Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr));
    EXPECT_NE(second.name, first.name);
    color->renderbuffer = 41;
    EXPECT_EQ(Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr)), first);
    // Once the entry is gone the remembered hit is too: a new framebuffer is made.
    Manager().OnSurfaceDestroyed(*color, m_Registry.get());
    m_Fake.ClearCalls();
    Manager().GetOrCreateFramebuffer(gltest::OneColourTarget(color, nullptr));
    EXPECT_EQ(m_Fake.CallsNamed("glGenFramebuffers").size(), 1u);
}

TEST_F(FramebufferManagerTest, AColourCountAboveEightIsClamped)
{
    RenderSurfaceGLES* color = Surface(true, 41);
    RenderTargetSetup setup = gltest::OneColourTarget(color, nullptr);
    for (RenderSurface*& slot : setup.color)
        slot = color;
    setup.colorCount = 1000;
    const FramebufferKey key = MakeFramebufferKey(setup);
    EXPECT_EQ(key.colorCount, 8u);
    Manager().RequestRenderTargets(setup);
    EXPECT_EQ(Manager().RequestedSetup().colorCount, 8);
    Manager().ApplyPendingTarget();
    EXPECT_EQ(m_Fake.Count("glFramebufferRenderbuffer"), 8u);
}

TEST_F(FramebufferManagerTest, AFullTargetClearRightAfterBindingReplacesTheDiscardClear)
{
    GLCaps().powerVROrMaliQuirks = true;
    GetGraphicsCaps().hasTileBasedGPU = true;
    RenderSurfaceGLES* color = Surface(true, 41);
    RenderSurfaceGLES* depth = Surface(false, 42);
    const float red[4] = {1, 0, 0, 1};
    struct Case
    {
        const char* name;
        bool clear;
        bool partialViewport;
        size_t clears;
    } cases[] = {{"no clear: the discard clear", false, false, 1},
                 {"full clear replaces it", true, false, 1},
                 {"partial clear does not", true, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks.clears.clear();
        Manager().DiscardSurfaceContents(*color);
        Manager().DiscardSurfaceContents(*depth);
        EXPECT_EQ(color->loadAction, 2);
        Manager().RequestRenderTargets(gltest::OneColourTarget(color, depth));
        if (c.partialViewport)
            Manager().SetViewport({0, 0, 32, 32});
        if (c.clear)
            Manager().ClearTarget(7, red, 1.0f, 0);
        else
            Manager().ApplyPendingTarget();
        ASSERT_EQ(m_Hooks.clears.size(), c.clears);
        const RecordedClear& first = m_Hooks.clears[0];
        if (c.clears == 2 || !c.clear)
        {
            EXPECT_TRUE(first.color && first.depth && first.stencil);
            EXPECT_EQ(first.rgba[3], 1.0f);
            EXPECT_EQ(first.rgba[0], 0.0f) << "the discard clear is black";
        }
        else
            EXPECT_EQ(first.rgba[0], 1.0f);
        EXPECT_EQ(color->loadAction, 0) << "consumed by the bind";
        // Leave the target so the next case starts fresh.
        Manager().RequestRenderTargets(Manager().BackBufferSetup());
        Manager().ApplyPendingTarget();
    }
}

TEST_F(FramebufferManagerTest, InvalidationNamesWindowBuffersOrAttachments)
{
    GLCaps().hasInvalidateFramebuffer = true;
    FramebufferManagerGLES& manager = Manager();
    manager.BackBufferDepth().format = 85;
    manager.MakeTargetCurrent(FramebufferManagerGLES::kBackBuffer);
    bool colors[kMaxRenderTargets] = {true};
    const bool none[kMaxRenderTargets] = {};
    m_Fake.ClearCalls();
    manager.InvalidateAttachments(colors, true);
    manager.InvalidateAttachments(none, false);
    auto calls = m_Fake.CallsNamed("glInvalidateFramebuffer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{GL_FRAMEBUFFER, 3, GL_COLOR, GL_DEPTH, GL_STENCIL}));

    RenderSurfaceGLES* color = Surface(true, 41);
    RenderSurfaceGLES* color2 = Surface(true, 44);
    RenderSurfaceGLES* depth = Surface(false, 42);
    RenderTargetSetup setup = gltest::OneColourTarget(color, depth);
    setup.color[1] = color2;
    setup.colorCount = 2;
    manager.RequestRenderTargets(setup);
    manager.ApplyPendingTarget();
    colors[1] = true;
    m_Fake.ClearCalls();
    manager.InvalidateAttachments(colors, true);
    calls = m_Fake.CallsNamed("glInvalidateFramebuffer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{GL_FRAMEBUFFER, 4, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                                  GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}));

    // Store actions: a discarded colour surface is invalidated when the target is left.
    manager.DiscardSurfaceContents(*color2);
    EXPECT_EQ(color2->storeAction, 1);
    m_Fake.ClearCalls();
    manager.RequestRenderTargets(manager.BackBufferSetup());
    calls = m_Fake.CallsNamed("glInvalidateFramebuffer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{GL_FRAMEBUFFER, 1, GL_COLOR_ATTACHMENT1}));
    EXPECT_EQ(color2->storeAction, 0);
}

TEST_F(FramebufferManagerTest, MipmappedTargetsAreQueuedWhenBound)
{
    RenderSurfaceGLES* color = Surface(true, 41);
    color->flags = kSurfaceFlagMipmaps | kSurfaceFlagAutoMips;
    Manager().RequestRenderTargets(gltest::OneColourTarget(color, nullptr));
    EXPECT_TRUE(m_Hooks.mipmaps.empty());
    Manager().ApplyPendingTarget();
    ASSERT_EQ(m_Hooks.mipmaps.size(), 1u);
    EXPECT_EQ(m_Hooks.mipmaps[0], color);
    Manager().ApplyPendingTarget();
    EXPECT_EQ(m_Hooks.mipmaps.size(), 1u) << "nothing pending, nothing done";
}

TEST_F(FramebufferManagerTest, HandleOneAnswersTheMainRecordWhicheverContextIsCurrent)
{
    m_Fake.currentContext = &s_OtherContext;
    const GLContextHandle other = GetCurrentNativeGLContextHandle();
    GLContextRecord* second = m_Registry->MakeContextCurrent(m_Api, other);
    ASSERT_NE(second, m_Main);
    EXPECT_EQ(m_Registry->CurrentRecord(), second);
    EXPECT_EQ(m_Registry->ContextCount(), 2u);
    EXPECT_EQ(m_Registry->MakeContextCurrent(m_Api, 1), m_Main);
    EXPECT_EQ(m_Registry->CurrentRecord(), m_Main);
    EXPECT_EQ(m_Registry->MakeContextCurrent(m_Api, other), second) << "a known context keeps its record";
    m_Registry->DestroyContext(other);
    EXPECT_EQ(m_Registry->ContextCount(), 1u);
    m_Registry->DestroyContext(other);
    EXPECT_EQ(m_Registry->ContextCount(), 1u);
}

TEST_F(FramebufferManagerTest, AContextLossEmptiesEveryCache)
{
    RenderSurfaceGLES* color = Surface(true, 41);
    Manager().RequestRenderTargets(gltest::OneColourTarget(color, nullptr));
    const size_t withEntry = Manager().CacheSize();
    m_Registry->ResetAllContexts();
    EXPECT_EQ(m_Registry->CurrentRecord(), nullptr);
    EXPECT_LT(m_Main->framebuffers.CacheSize(), withEntry);
    EXPECT_EQ(m_Main->framebuffers.CacheSize(), 1u) << "only the back buffer's key";
    EXPECT_EQ(m_Main->vertexArray, kDefaultContextObject);
}
} // namespace
