// Error draining on the fake's error queue, and the default state's GL calls and shadow.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLDefaultState.h"
#include "Runtime/GfxDevice/opengles/GLErrors.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using gltest::FakeGLDriver;

class FakeWrapperTest : public ::testing::Test
{
protected:
    void Start(int32_t level)
    {
        gltest::ResetGraphicsCaps();
        if (level == 1)
        {
            m_Fake.version = "OpenGL ES 2.0 Fake";
            m_Fake.SetLimit(GL_MAJOR_VERSION, 2);
            m_Fake.SetLimit(GL_MINOR_VERSION, 0);
        }
        m_Api.Init(level);
        m_Fake.ClearCalls();
    }
    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    gltest::FixedFramebufferLayer m_Layer;
};

TEST_F(FakeWrapperTest, ElevenErrorsAreReportedAndTheRestStayQueued)
{
    Start(12);
    for (int32_t i = 0; i < 15; ++i)
        m_Fake.errors.push_back(GL_INVALID_VALUE);
    CoreLogCapture log;
    gltest::ConsoleRecorder console;
    EXPECT_FALSE(CheckGLErrors(m_Api, "CHECK", "file", 7));
    EXPECT_EQ(log.Count("CHECK: GL_INVALID_VALUE: Numeric argument out of range"), 11u);
    // The limit line comes once, after the reports.
    const std::string limit = "GLES: error count exceeds 10, stop reporting errors\n";
    const std::string& text = console.Text();
    ASSERT_GE(text.size(), limit.size());
    EXPECT_EQ(text.substr(text.size() - limit.size()), limit);
    EXPECT_EQ(text.find("GLES: error count"), text.size() - limit.size());
    EXPECT_EQ(m_Fake.errors.size(), 4u);
}

TEST_F(FakeWrapperTest, ReportedMessagesCarryThePrefixOrStandAlone)
{
    Start(12);
    struct Case
    {
        uint32_t code;
        const char* prefix;
        std::string message;
    } cases[] = {
        {GL_INVALID_OPERATION, "OPENGL NATIVE PLUG-IN ERROR",
         "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_OPERATION: Operation illegal in current state"},
        {0x9999, nullptr, "Unknown error"},
        {GL_OUT_OF_MEMORY, nullptr, "GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
    };
    for (const Case& c : cases)
    {
        m_Fake.errors = {c.code};
        CoreLogCapture log;
        EXPECT_FALSE(CheckGLErrors(m_Api, c.prefix, "file", 1));
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(c.message), std::string::npos) << lines[0].text;
        EXPECT_EQ(lines[0].mode, kLogModeAssert);
    }
    CoreLogCapture log;
    EXPECT_TRUE(CheckGLErrors(m_Api, "X", "file", 1));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GLErrors, WithoutTheEntryPointEveryCheckPasses)
{
    GLWrapper api;
    EXPECT_TRUE(CheckGLErrors(api, "X", "file", 1));
}

TEST_F(FakeWrapperTest, DefaultStateOnESTwoWithoutSamplerObjects)
{
    m_Fake.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16);
    Start(1);
    ASSERT_FALSE(GLCaps().hasSamplerObjects);
    ApplyDefaultGLState(m_Api, m_Layer);

    std::vector<double> pixelStore;
    for (const auto& call : m_Fake.CallsNamed("glPixelStorei"))
        pixelStore.push_back(call.args[0]);
    EXPECT_EQ(pixelStore, (std::vector<double>{GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT})) << "no row length";

    std::vector<double> units;
    for (const auto& call : m_Fake.CallsNamed("glActiveTexture"))
        units.push_back(call.args[0] - GL_TEXTURE0);
    std::vector<double> expected;
    for (int32_t unit = 15; unit >= 0; --unit)
        expected.push_back(unit);
    EXPECT_EQ(units, expected);
    EXPECT_EQ(m_Api.activeTextureUnit, 0);
    EXPECT_EQ(m_Fake.Count("glBindTexture"), 16u);

    EXPECT_EQ(m_Fake.Count("glBindSampler"), 0u);
    for (uint32_t sampler : m_Api.unitSamplers)
        EXPECT_EQ(sampler, 0xFFFFFFFFu);
    EXPECT_TRUE(m_Api.stateCachingEnabled);
}

TEST_F(FakeWrapperTest, DefaultStateOnDesktopLeavesTheShadowAtTheDefaults)
{
    Start(12);
    m_Layer.vertexArray = {7, m_Api.contextHandle};
    m_Api.UseProgram(3, false);
    m_Api.EnableCapability(kGLCapBlend);
    ApplyDefaultGLState(m_Api, m_Layer);
    EXPECT_EQ(m_Fake.CallsNamed("glPixelStorei")[0].args, (std::vector<double>{GL_UNPACK_ROW_LENGTH, 0}));
    EXPECT_EQ(m_Fake.Count("glBindSampler"), 32u);
    EXPECT_EQ(m_Api.currentProgram, 0u);
    EXPECT_EQ(m_Api.capabilityBits, (1u << kGLCapDepthTest) | (1u << kGLCapCullFace) | (1u << kGLCapDither) |
                                        (1u << kGLCapMultisample) | (1u << kGLCapTextureCubeMapSeamless));
    EXPECT_EQ(m_Api.cullMode, 2);
    EXPECT_EQ(m_Api.defaultVertexArray, m_Layer.vertexArray);
    EXPECT_EQ(m_Api.vertexArray, m_Layer.vertexArray);
    EXPECT_EQ(m_Api.uniformBufferSlots[0], 0xFFFFFFFFu) << "visited slots force their next bind";
    EXPECT_EQ(m_Fake.CallsNamed("glDepthFunc")[0].args[0], double(GL_ALWAYS));
    EXPECT_EQ(m_Fake.CallsNamed("glFrontFace")[0].args[0], double(GL_CW));
}

TEST_F(FakeWrapperTest, ContextHandleAccessors)
{
    Start(12);
    const GLContextHandle stored = GetCurrentContextHandle(m_Api);
    EXPECT_FALSE(SetCurrentContextHandle(m_Api, kInvalidContextHandle));
    EXPECT_EQ(GetCurrentContextHandle(m_Api), stored);
    EXPECT_TRUE(SetCurrentContextHandle(m_Api, 42));
    EXPECT_EQ(GetCurrentContextHandle(m_Api), 42u);
    EXPECT_FALSE(IsDeviceContextCurrent(m_Api));
    EXPECT_TRUE(SetCurrentContextHandle(m_Api, stored));
    EXPECT_TRUE(IsDeviceContextCurrent(m_Api));
}
} // namespace
