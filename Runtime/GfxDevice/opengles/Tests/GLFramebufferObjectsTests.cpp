// The wrapper's framebuffer objects on the fake driver: deletion and its fallback, blits in one and two
// steps, the read buffer of the window's framebuffer, draw buffers and renderbuffers.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gltest::FakeGLDriver;

class FramebufferObjectsTest : public ::testing::Test
{
protected:
    void Start(int32_t level)
    {
        gltest::ResetGraphicsCaps();
        if (level <= 4)
        {
            m_Fake.version = level == 1 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.0 Fake";
            m_Fake.SetLimit(GL_MAJOR_VERSION, level == 1 ? 2 : 3);
            m_Fake.SetLimit(GL_MINOR_VERSION, 0);
        }
        m_Api.Init(level);
        ApplyDefaultGLState(m_Api, m_Layer);
        m_Fake.ClearCalls();
    }
    ContextObjectHandle Handle(uint32_t name) const { return {name, m_Api.contextHandle}; }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    gltest::FixedFramebufferLayer m_Layer;
};

TEST_F(FramebufferObjectsTest, DeletingTheBoundFramebufferWithItselfAsFallbackBindsTheDefaultFirst)
{
    Start(12);
    ContextObjectHandle framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(0, framebuffer);
    m_Fake.ClearCalls();
    m_Api.DeleteFramebuffer(framebuffer, framebuffer);
    ASSERT_EQ(m_Fake.calls.size(), 2u);
    EXPECT_EQ(m_Fake.calls[0].name, "glBindFramebuffer");
    EXPECT_EQ(m_Fake.calls[0].args, (std::vector<double>{GL_DRAW_FRAMEBUFFER, 0}));
    EXPECT_EQ(m_Fake.calls[1].name, "glDeleteFramebuffers");
    EXPECT_EQ(framebuffer, kNoContextObject);
    EXPECT_EQ(m_Api.GetFramebufferBinding(0).name, 0u);

    for (ContextObjectHandle none : {kDefaultContextObject, kNoContextObject})
    {
        m_Fake.ClearCalls();
        m_Api.DeleteFramebuffer(none, kDefaultContextObject);
        EXPECT_TRUE(m_Fake.calls.empty());
    }
    // A framebuffer of another context is forgotten, not deleted.
    ContextObjectHandle foreign = {5, m_Api.contextHandle + 1};
    m_Fake.ClearCalls();
    m_Api.DeleteFramebuffer(foreign, kDefaultContextObject);
    EXPECT_EQ(m_Fake.Count("glDeleteFramebuffers"), 0u);
    EXPECT_EQ(foreign, kNoContextObject);
}

struct BlitCase
{
    const char* name;
    int32_t samples;
    bool blitScaled;
    GfxRectInt destination;
    std::vector<double> filters;
};

TEST_F(FramebufferObjectsTest, BlitsTakeOneOrTwoStepsAndPutTheBindingsBack)
{
    Start(12);
    const ContextObjectHandle source = Handle(3), destination = Handle(4), intermediate = Handle(5);
    const GfxRectInt sourceRect = {0, 0, 64, 64};
    const BlitCase cases[] = {
        {"1:1 multisampled", 4, false, {0, 0, 64, 64}, {GL_NEAREST}},
        {"2:1 multisampled", 4, false, {0, 0, 32, 32}, {GL_NEAREST, GL_LINEAR}},
        {"2:1 multisampled with scaled resolve", 4, true, {0, 0, 32, 32}, {0x90BB}},
        {"2:1 single-sampled", 0, false, {0, 0, 32, 32}, {GL_LINEAR}},
    };
    for (const BlitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLCaps().hasBlitScaled = c.blitScaled;
        m_Fake.SetLimit(GL_SAMPLES, c.samples);
        m_Api.BindFramebuffer(0, Handle(9));
        m_Api.BindFramebuffer(1, Handle(8));
        m_Fake.ClearCalls();
        m_Api.BlitFramebuffer(source, 3, destination, intermediate, sourceRect, c.destination, 0);
        const auto blits = m_Fake.CallsNamed("glBlitFramebuffer");
        ASSERT_EQ(blits.size(), c.filters.size());
        for (size_t i = 0; i < blits.size(); ++i)
            EXPECT_EQ(blits[i].args[9], c.filters[i]);
        EXPECT_EQ(blits.back().args,
                  (std::vector<double>{0, 0, 64, 64, 0, 0, double(c.destination.width), double(c.destination.height),
                                       GL_COLOR_BUFFER_BIT, c.filters.back()}));
        if (c.filters.size() == 2)
        {
            EXPECT_EQ(blits[0].args,
                      (std::vector<double>{0, 0, 64, 64, 0, 0, 64, 64, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
        }
        EXPECT_EQ(m_Api.GetFramebufferBinding(0), Handle(9));
        EXPECT_EQ(m_Api.GetFramebufferBinding(1), Handle(8));
        const auto reads = m_Fake.CallsNamed("glReadBuffer");
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].args[0], double(GL_COLOR_ATTACHMENT0));
    }
}

TEST_F(FramebufferObjectsTest, TheWindowsFramebufferIsReadFromItsBackBuffer)
{
    Start(12);
    m_Api.BlitFramebuffer(kDefaultContextObject, 3, Handle(4), Handle(5), {0, 0, 8, 8}, {0, 0, 8, 8}, 0);
    const auto reads = m_Fake.CallsNamed("glReadBuffer");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].args[0], double(GL_BACK));
    // Index 1 leaves the read buffer alone.
    m_Fake.ClearCalls();
    m_Api.BlitFramebuffer(Handle(3), kGLReadBufferKeep, Handle(4), Handle(5), {0, 0, 8, 8}, {0, 0, 8, 8}, 1);
    EXPECT_EQ(m_Fake.Count("glReadBuffer"), 0u);
    EXPECT_EQ(m_Fake.CallsNamed("glBlitFramebuffer")[0].args[8], double(GL_DEPTH_BUFFER_BIT));
}

TEST_F(FramebufferObjectsTest, OneDrawBufferUsesTheDesktopCallOnlyOnDesktop)
{
    const uint32_t buffer = GL_COLOR_ATTACHMENT0;
    for (int32_t level : {12, 2})
    {
        SCOPED_TRACE(level);
        Start(level);
        m_Api.SetDrawBuffers(1, &buffer);
        EXPECT_EQ(m_Fake.Count("glDrawBuffer"), level == 12 ? 1u : 0u);
        EXPECT_EQ(m_Fake.Count("glDrawBuffers") + m_Fake.Count("glDrawBuffersEXT"), level == 12 ? 0u : 1u);
    }
    const uint32_t two[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    Start(12);
    m_Api.SetDrawBuffers(2, two);
    EXPECT_EQ(m_Fake.Count("glDrawBuffers"), 1u);
}

TEST_F(FramebufferObjectsTest, RenderbuffersAreMultisampledOnlyWhereTargetsCanBe)
{
    Start(12);
    GetGraphicsCaps().hasMultisampleTargets = true;
    uint32_t renderbuffer = m_Api.CreateRenderbuffer(4, 8, 16, 16);
    EXPECT_NE(renderbuffer, 0u);
    std::vector<gltest::FakeGLCall> storage;
    for (const gltest::FakeGLCall& call : m_Fake.calls)
        if (call.name.rfind("glRenderbufferStorageMultisample", 0) == 0)
            storage.push_back(call);
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].args, (std::vector<double>{GL_RENDERBUFFER, 4, GL_RGBA8, 16, 16}));
    EXPECT_EQ(m_Fake.CallsNamed("glBindRenderbuffer").back().args[1], 0.0);
    m_Fake.ClearCalls();
    m_Api.DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(renderbuffer, kGLNoName);
    EXPECT_EQ(m_Fake.Count("glDeleteRenderbuffers"), 1u);
    m_Api.DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(m_Fake.Count("glDeleteRenderbuffers"), 1u);

    GetGraphicsCaps().hasMultisampleTargets = false;
    m_Fake.ClearCalls();
    m_Api.CreateRenderbuffer(4, 8, 16, 16);
    EXPECT_EQ(m_Fake.Count("glRenderbufferStorage"), 1u);
}
} // namespace
