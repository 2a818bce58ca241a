// Program application, texture-unit binding with its per-unit cache, and the device state reset, on the
// fake driver.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Framebuffers/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"
#include "Runtime/GfxDevice/opengles/State/ProgramApplicationGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/FakeGLDriver.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using gltest::FakeGLDriver;

class ProgramApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gltest::ResetGraphicsCaps();
        m_Fake.SetLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32);
        m_Api.Init(12);
        m_State = std::make_unique<DeviceStateGLES>();
        m_State->api = &m_Api;
        m_State->stateObjects.MakeDefaults(false);
        m_Registry = std::make_unique<GLContextRegistry>(m_Api);
        m_Registry->MakeContextCurrent(m_Api, GetCurrentNativeGLContextHandle());
        ResetDeviceStateCaches(*m_Registry, *m_State);
        m_Fake.ClearCalls();
    }
    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        for (const gltest::FakeGLCall& call : m_Fake.calls)
            names.push_back(call.name);
        return names;
    }

    FakeGLDriver m_Fake;
    GLWrapper m_Api;
    std::unique_ptr<DeviceStateGLES> m_State;
    std::unique_ptr<GLContextRegistry> m_Registry;
};

TEST_F(ProgramApplicationTest, TheSameTextureAndKeyOnAUnitCallGLOnce)
{
    ASSERT_TRUE(GetGraphicsCaps().shaderCapabilities & 0x4000);
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 3, 5);
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"glActiveTexture", "glGenSamplers", "glSamplerParameteri",
                                        "glSamplerParameteri", "glSamplerParameteri", "glSamplerParameteri",
                                        "glSamplerParameteri", "glBindSampler", "glBindTexture"}));
    EXPECT_EQ(m_State->unitsInUse, 4);
    m_Fake.ClearCalls();
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 3, 5);
    EXPECT_TRUE(m_Fake.calls.empty());
    // The sampler of a key is made once and kept.
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 4, 5);
    EXPECT_EQ(m_Fake.Count("glGenSamplers"), 0u);
    EXPECT_EQ(m_Fake.Count("glBindSampler"), 1u);
}

TEST_F(ProgramApplicationTest, AfterTheResetTheFirstBindOfAUnitIssuesAllThreeCalls)
{
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 3, 5);
    ResetDeviceStateCaches(*m_Registry, *m_State);
    EXPECT_EQ(m_State->activeTextureUnit, -1);
    EXPECT_EQ(m_State->unitsInUse, 0);
    EXPECT_EQ(m_State->textureUnits[3].texture, -1);
    EXPECT_EQ(m_State->textureUnits[3].samplerKey, -1);
    EXPECT_EQ(m_State->textureUnits[3].target, 0u);
    m_Fake.ClearCalls();
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 3, 5);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"glActiveTexture", "glBindSampler", "glBindTexture"}));
}

TEST_F(ProgramApplicationTest, KeysOutsideTheSlotsBindNoSampler)
{
    for (int32_t key : {512, -1, 100000})
    {
        SCOPED_TRACE(key);
        BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 2, 9);
        m_Fake.ClearCalls();
        BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 2, key);
        const auto binds = m_Fake.CallsNamed("glBindSampler");
        ASSERT_EQ(binds.size(), 1u);
        EXPECT_EQ(binds[0].args, (std::vector<double>{2, 0}));
        EXPECT_EQ(m_Fake.Count("glGenSamplers"), 0u);
    }
}

TEST_F(ProgramApplicationTest, AUnitOutsideTheEntriesIsRefused)
{
    CoreLogCapture log;
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, 32, 0);
    BindTextureToUnit(*m_State, 7, GL_TEXTURE_2D, -1, 0);
    EXPECT_TRUE(m_Fake.calls.empty());
    EXPECT_EQ(log.Count("BindTextureToUnit: texture unit"), 2u);
    EXPECT_EQ(m_State->unitsInUse, 0);
}

TEST_F(ProgramApplicationTest, ProgramsApplyOnceAndOnlyTessellationChangesThePatchSize)
{
    GpuProgramApplyRecordGLES record;
    ApplyGpuProgramGLES(&record, 11, false, 3, 0);
    EXPECT_EQ(record.applied, 1);
    EXPECT_EQ(m_Fake.Count("glUseProgram"), 1u);
    ApplyGpuProgramGLES(&record, 11, false, 3, 0);
    EXPECT_EQ(m_Fake.Count("glUseProgram"), 1u);
    EXPECT_EQ(m_Fake.Count("glPatchParameteri"), 0u);

    GetGraphicsCaps().shaderCapabilities |= 0x20000;
    ApplyGpuProgramGLES(&record, 12, true, 4, 0);
    const auto patches = m_Fake.CallsNamed("glPatchParameteri");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].args, (std::vector<double>{GL_PATCH_VERTICES, 4}));
}

TEST_F(ProgramApplicationTest, TheDefaultStateObjectsAreCurrentAfterTheReset)
{
    GLStateObjects& objects = m_State->stateObjects;
    objects.ForgetCurrent();
    m_State->scissorEnabled = true;
    ApplyDefaultStateObjects(*m_Registry, *m_State);
    EXPECT_FALSE(m_State->scissorEnabled);
    EXPECT_EQ(objects.CurrentDepth(), objects.DefaultDepth());
    EXPECT_EQ(objects.CurrentBlend(), objects.CreateBlendState(DefaultBlendDescription()));
    const GLBlendStateObject* blend = objects.CurrentBlend();
    for (const GfxBlendTargetDesc& target : blend->gl.desc.targets)
    {
        EXPECT_EQ(target.writeMask, 15);
        EXPECT_EQ(target.sourceColor, 1);
        EXPECT_EQ(target.destinationColor, 0);
        EXPECT_EQ(target.colorOp, 0);
    }
    const GLStencilStateObject* stencil = objects.CurrentStencil();
    EXPECT_EQ(stencil->gl.desc.enabled, 0);
    EXPECT_EQ(stencil->gl.desc.readMask, 255);
    EXPECT_EQ(stencil->gl.desc.writeMask, 255);
    EXPECT_EQ(stencil->gl.desc.front.func, 8);
    EXPECT_EQ(stencil->gl.desc.back.passOp, 0);
    EXPECT_EQ(objects.CurrentRaster()->gl.cullMode, 2);
    EXPECT_EQ(objects.CurrentRaster()->gl.depthBias, 0);
    EXPECT_EQ(objects.CurrentRaster()->gl.slopeDepthBias, 0.0f);
}
} // namespace
