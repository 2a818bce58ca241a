// The wrapper's shadow on the fake driver: which GL calls it skips, the context rule, the stencil and
// clip-distance paths, buffer deletion, the extension query, draws, and indices outside its shadows.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using gltest::FakeGLDriver;

// A wrapper initialised on the fake at a level, with the default state applied and the log cleared.
class WrapperTest : public ::testing::Test
{
protected:
    void Start(int32_t level)
    {
        gltest::ResetGraphicsCaps();
        if (level <= 4)
        {
            m_Fake.version = level == 1 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.2 Fake";
            m_Fake.SetLimit(GL_MAJOR_VERSION, level == 1 ? 2 : 3);
            m_Fake.SetLimit(GL_MINOR_VERSION, level == 1 ? 0 : 2);
        }
        m_Api.Init(level);
        ApplyDefaultGLState(m_Api, m_Layer);
        m_Fake.ClearCalls();
    }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    gltest::FixedFramebufferLayer m_Layer;
};

struct RepeatCase
{
    const char* glName;
    std::function<void(GLWrapper&)> bind;
};

TEST_F(WrapperTest, RepeatedBindsCallGLOnceWithCachingAndEveryTimeWithout)
{
    Start(12);
    const RepeatCase cases[] = {
        {"glUseProgram", [](GLWrapper& api) { api.UseProgram(5, false); }},
        {"glBindTexture", [](GLWrapper& api) { api.BindTexture(7, GL_TEXTURE_2D); }},
        {"glBindBufferBase", [](GLWrapper& api) { api.BindUniformBuffer(3, 9); }},
        {"glBindBuffer", [](GLWrapper& api) { api.BindElementArrayBuffer(4); }},
        {"glBindSampler", [](GLWrapper& api) { api.BindSampler(2, 6); }},
        {"glEnable", [](GLWrapper& api) { api.EnableCapability(kGLCapBlend); }},
    };
    for (bool caching : {true, false})
        for (const RepeatCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.glName << " caching " << caching);
            ApplyDefaultGLState(m_Api, m_Layer);
            m_Api.stateCachingEnabled = caching;
            m_Fake.ClearCalls();
            c.bind(m_Api);
            c.bind(m_Api);
            EXPECT_EQ(m_Fake.Count(c.glName), caching ? 1u : 2u);
        }
}

TEST_F(WrapperTest, SameTextureOnAnotherTargetIsSkippedAndKeepsItsTarget)
{
    Start(12);
    m_Api.BindTexture(7, GL_TEXTURE_2D);
    m_Api.BindTexture(7, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(m_Fake.Count("glBindTexture"), 1u);
    EXPECT_EQ(m_Api.unitTargets[0], uint32_t(GL_TEXTURE_2D));
}

TEST_F(WrapperTest, FramebufferOfAnotherContextBindsTheInvalidName)
{
    Start(12);
    const ContextObjectHandle foreign = {5, m_Api.contextHandle + 1};
    m_Api.BindFramebuffer(0, foreign);
    const auto calls = m_Fake.CallsNamed("glBindFramebuffer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], double(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(calls[0].args[1], double(0xFFFFFFFFu));
    EXPECT_EQ(m_Api.framebuffers[0], foreign) << "the shadow holds the request";
    m_Api.BindFramebuffer(0, foreign);
    EXPECT_EQ(m_Fake.Count("glBindFramebuffer"), 1u);
}

TEST_F(WrapperTest, OneFramebufferTargetMovesBothShadows)
{
    m_Fake.version = "OpenGL ES 2.0 Fake";
    Start(1);
    ASSERT_FALSE(GLCaps().hasSeparateReadDrawFramebuffers);
    const ContextObjectHandle framebuffer = {3, m_Api.contextHandle};
    m_Api.BindFramebuffer(1, framebuffer);
    EXPECT_EQ(m_Api.framebuffers[0], framebuffer);
    EXPECT_EQ(m_Fake.CallsNamed("glBindFramebuffer")[0].args[0], double(GL_FRAMEBUFFER));
}

TEST_F(WrapperTest, StencilStateIsAppliedOnceUntilTheDefaultStateIsApplied)
{
    Start(12);
    GfxStencilStateDesc desc = {1, 0xff, 0x0f, 0, {3, 2, 1, 0}, {8, 0, 0, 0}};
    const GLStencilState state = TranslateStencilState(desc);
    m_Api.SetStencilState(&state, 4);
    m_Api.SetStencilState(&state, 4);
    EXPECT_EQ(m_Fake.Count("glStencilFuncSeparate"), 2u) << "front and back, once";
    const auto front = m_Fake.CallsNamed("glStencilFuncSeparate")[0];
    EXPECT_EQ(front.args, (std::vector<double>{GL_FRONT, GL_EQUAL, 4, 0xff}));
    const auto op = m_Fake.CallsNamed("glStencilOpSeparate")[0];
    EXPECT_EQ(op.args, (std::vector<double>{GL_FRONT, GL_ZERO, GL_KEEP, GL_REPLACE}));
    ApplyDefaultGLState(m_Api, m_Layer);
    m_Fake.ClearCalls();
    m_Api.SetStencilState(&state, 4);
    EXPECT_EQ(m_Fake.Count("glStencilFuncSeparate"), 2u);
    EXPECT_EQ(m_Fake.Count("glStencilMask"), 1u);
}

TEST_F(WrapperTest, DeletingTheBoundElementBufferUnbindsItAndMarksTheDrawState)
{
    Start(12);
    m_Api.BindElementArrayBuffer(9);
    m_Api.BindUniformBuffer(5, 9);
    m_Api.ClearDrawStateChanged();
    m_Fake.ClearCalls();
    uint32_t name = 9;
    m_Api.DeleteBuffer(name);
    EXPECT_EQ(name, 0xFFFFFFFFu);
    EXPECT_EQ(m_Api.DrawStateChanged(), 1);
    EXPECT_EQ(m_Api.singleBuffers[kGLBufferElementArray], 0u);
    EXPECT_EQ(m_Api.uniformBufferSlots[5], 0u);
    const auto unbinds = m_Fake.CallsNamed("glBindBuffer");
    ASSERT_EQ(unbinds.size(), 1u);
    EXPECT_EQ(unbinds[0].args, (std::vector<double>{GL_ELEMENT_ARRAY_BUFFER, 0}));
    EXPECT_EQ(m_Fake.Count("glBindBufferBase"), 1u);
    EXPECT_EQ(m_Fake.Count("glDeleteBuffers"), 1u);
    for (uint32_t ignored : {0u, 0xFFFFFFFFu})
    {
        m_Fake.ClearCalls();
        m_Api.DeleteBuffer(ignored);
        EXPECT_TRUE(m_Fake.calls.empty());
    }
}

TEST_F(WrapperTest, ClipDistancesChangeOnlyTheDifferingBits)
{
    Start(12);
    m_Api.SetClipDistances(3);
    m_Fake.ClearCalls();
    m_Api.SetClipDistances(5);
    ASSERT_EQ(m_Fake.calls.size(), 2u);
    EXPECT_EQ(m_Fake.calls[0].name, "glDisable");
    EXPECT_EQ(m_Fake.calls[0].args[0], double(GL_CLIP_DISTANCE0 + 1));
    EXPECT_EQ(m_Fake.calls[1].name, "glEnable");
    EXPECT_EQ(m_Fake.calls[1].args[0], double(GL_CLIP_DISTANCE0 + 2));
}

TEST_F(WrapperTest, ESTwoExtensionQueryMatchesWholeWords)
{
    m_Fake.extensions = {"GL_OES_texture_float_linear", "GL_EXT_debug_label"};
    Start(1);
    EXPECT_FALSE(m_Api.HasExtension("GL_OES_texture_float"));
    EXPECT_TRUE(m_Api.HasExtension("GL_OES_texture_float_linear"));
    EXPECT_TRUE(m_Api.HasExtension("GL_EXT_debug_label")) << "the last word";
    EXPECT_FALSE(m_Api.HasExtension(""));
}

TEST_F(WrapperTest, BaseVertexIsDroppedWithoutSupport)
{
    struct Case
    {
        int32_t level;
        int32_t baseVertex;
        const char* expected;
    } cases[] = {{12, 3, "glDrawElementsBaseVertex"}, {12, 0, "glDrawElements"}, {1, 3, "glDrawElements"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.baseVertex);
        FakeGLDriver fake;
        if (c.level == 1)
            fake.version = "OpenGL ES 2.0 Fake";
        gltest::ResetGraphicsCaps();
        GLWrapper api;
        api.Init(c.level);
        fake.ClearCalls();
        api.DrawElements(0, 0, 6, c.baseVertex, 1);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].name, c.expected);
    }
}

TEST_F(WrapperTest, IndicesOutsideTheShadowsNeverWriteThem)
{
    Start(12);
    CoreLogCapture log;
    m_Api.SetActiveTextureUnit(40);
    m_Api.BindSampler(-1, 3);
    m_Api.SetVertexAttribute(15, 1, 0, 4, 16, 0);
    EXPECT_EQ(m_Fake.Count("glActiveTexture"), 0u);
    EXPECT_EQ(m_Fake.Count("glBindSampler"), 0u);
    EXPECT_EQ(m_Fake.Count("glEnableVertexAttribArray"), 0u);
    EXPECT_EQ(log.Count("is outside the supported range"), 3u);
    // A binding point past the shadow is GL's to judge: bound, never recorded.
    m_Api.BindUniformBuffer(70, 3);
    m_Api.BindUniformBuffer(70, 3);
    EXPECT_EQ(m_Fake.Count("glBindBufferBase"), 2u);
}

TEST_F(WrapperTest, VertexAttributesUseTheIntegerEntryForIntegerFormats)
{
    Start(12);
    m_Api.SetVertexAttribute(2, 8, 11, 1, 4, 12);
    m_Api.SetVertexAttribute(3, 8, 2, 4, 4, 0);
    m_Api.SetVertexAttribute(3, 8, 2, 4, 4, 0);
    ASSERT_EQ(m_Fake.Count("glVertexAttribIPointer"), 1u);
    EXPECT_EQ(m_Fake.CallsNamed("glVertexAttribIPointer")[0].args, (std::vector<double>{2, 1, GL_UNSIGNED_INT, 4, 12}));
    ASSERT_EQ(m_Fake.Count("glVertexAttribPointer"), 1u);
    EXPECT_EQ(m_Fake.CallsNamed("glVertexAttribPointer")[0].args,
              (std::vector<double>{3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, 0}));
    EXPECT_EQ(m_Fake.Count("glBindBuffer"), 1u) << "the array buffer is bound once";
}
TEST_F(WrapperTest, FinishRunsOncePerFrame)
{
    Start(12);
    m_Api.FinishOncePerFrame();
    m_Api.FinishOncePerFrame();
    EXPECT_EQ(m_Fake.Count("glFinish"), 1u);
    m_Api.ClearFrameFinishMarker();
    m_Api.FinishOncePerFrame();
    EXPECT_EQ(m_Fake.Count("glFinish"), 2u);
    m_Api.Finish();
    EXPECT_EQ(m_Fake.Count("glFinish"), 3u) << "a plain finish is never skipped";
}
} // namespace
