// The device's depth, stencil, blend and raster objects on the recording fake driver: one object per
// description, GL calls only for what changed, dummy surfaces, biases and culling, sRGB writes, and the
// translation of blend and stencil descriptions.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/State/GLStateObjects.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using gltest::FakeGLDriver;

class FakeStateTest : public ::testing::Test
{
protected:
    GLStateObjects& Objects() { return m_Device->GetStateObjects(); }
    // The device's view of the render targets with the first colour and the depth surface dummies
    // (creation flag 0x40) or real ones.
    GLStateContext Targets(bool dummyColor, bool dummyDepth)
    {
        GLStateContext context = m_Device->MakeStateContext();
        context.dummyColorSurface = dummyColor;
        context.dummyDepthSurface = dummyDepth;
        return context;
    }
    static const GLDepthStateObject* Depth(DeviceDepthState* state) { return static_cast<GLDepthStateObject*>(state); }
    std::vector<double> Last(const char* call) const
    {
        const std::vector<gltest::FakeGLCall> calls = m_Fake.CallsNamed(call);
        return calls.empty() ? std::vector<double>{} : calls.back().args;
    }

    FakeGLDriver m_Fake;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
};

TEST_F(FakeStateTest, EqualDescriptionsGiveOneObjectAndRepeatedSetsCostNothing)
{
    const size_t before = Objects().DepthCacheSize();
    DeviceDepthState* a = m_Device->CreateDepthState({1, 4});
    DeviceDepthState* b = m_Device->CreateDepthState({1, 4});
    EXPECT_EQ(a, b);
    EXPECT_EQ(Objects().DepthCacheSize(), before + 1);

    m_Fake.ClearCalls();
    m_Device->SetDepthState(a);
    EXPECT_EQ(m_Fake.Count("glDepthFunc"), 1u);
    EXPECT_EQ(Last("glDepthFunc")[0], double(GL_LEQUAL));
    EXPECT_EQ(m_Fake.Count("glDepthMask"), 1u);
    m_Fake.ClearCalls();
    m_Device->SetDepthState(b);
    GfxBlendStateDesc blend = DefaultBlendDescription();
    blend.targets[0].sourceColor = 5;
    DeviceBlendState* alpha = m_Device->CreateBlendState(blend);
    m_Device->SetBlendState(alpha);
    m_Fake.ClearCalls();
    m_Device->SetBlendState(alpha);
    m_Device->SetDepthState(a);
    EXPECT_TRUE(m_Fake.calls.empty());
    // Only what differs from the object applied last is sent.
    m_Device->SetDepthState(m_Device->CreateDepthState({1, 2}));
    EXPECT_EQ(m_Fake.Count("glDepthFunc"), 1u);
    EXPECT_EQ(m_Fake.Count("glDepthMask"), 0u);
}

TEST_F(FakeStateTest, DummySurfacesTakeNoDepthAndNoColourWrites)
{
    // The back buffer is no dummy.
    EXPECT_FALSE(m_Device->MakeStateContext().dummyDepthSurface);
    EXPECT_FALSE(IsDummySurface(nullptr));
    RenderSurface dummy = {};
    dummy.flags = kRenderSurfaceCreationFailed;
    EXPECT_TRUE(IsDummySurface(&dummy));

    DeviceDepthState* writing = m_Device->CreateDepthState({1, 2});
    Objects().SetDepthState(Targets(false, false), Depth(writing));
    m_Fake.ClearCalls();
    Objects().SetDepthState(Targets(false, true), Depth(writing));
    EXPECT_EQ(Objects().CurrentDepth(), Objects().DefaultDepth());
    EXPECT_EQ(Last("glDepthFunc"), (std::vector<double>{double(GL_ALWAYS)}));
    EXPECT_EQ(Last("glDepthMask"), (std::vector<double>{0.0}));

    Objects().SetBlendState(Targets(true, false), nullptr);
    EXPECT_EQ(Last("glColorMask"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Objects().CurrentBlend()->gl.desc.targets[0].writeMask, 0);
}

TEST_F(FakeStateTest, AnObjectWithColourWritesOffIsAppliedNotReplacedByTheDefault)
{
    // Depth-only passes set an object whose masks are 0: it stays, and colour writes go off.
    GfxBlendStateDesc desc = DefaultBlendDescription();
    for (GfxBlendTargetDesc& target : desc.targets)
        target.writeMask = 0;
    DeviceBlendState* depthOnly = m_Device->CreateBlendState(desc);
    m_Fake.ClearCalls();
    m_Device->SetBlendState(depthOnly);
    EXPECT_EQ(Objects().CurrentBlend(), depthOnly);
    EXPECT_EQ(Last("glColorMask"), (std::vector<double>{0, 0, 0, 0}));
    // Only a missing object means the default.
    m_Device->SetBlendState(nullptr);
    EXPECT_EQ(Objects().CurrentBlend(), Objects().DefaultBlend());
    EXPECT_EQ(Last("glColorMask"), (std::vector<double>{1, 1, 1, 1}));
}

TEST_F(FakeStateTest, VariantsReplaceOneFieldAndKeepTheObjectWhenNothingChanges)
{
    GLStateObjects& objects = Objects();
    GLDepthStateObject* lessEqual = objects.CreateDepthState(1, 4);
    EXPECT_EQ(objects.CreateDepthStateFromPacked(0x0401), lessEqual);
    EXPECT_EQ(objects.DepthWithWrite(lessEqual, true), lessEqual);
    GLDepthStateObject* readOnly = objects.DepthWithWrite(lessEqual, false);
    EXPECT_EQ(readOnly, objects.CreateDepthState(0, 4));
    // Null means the current object.
    EXPECT_EQ(objects.DepthWithWrite(nullptr, false), objects.CurrentDepth());

    GfxStencilStateDesc desc = DefaultStencilDescription();
    GLStencilStateObject* stencil = objects.CreateStencilState(desc);
    EXPECT_EQ(objects.StencilWithWriteMask(stencil, 255), stencil);
    desc.writeMask = 0x0F;
    EXPECT_EQ(objects.StencilWithWriteMask(stencil, 0x0F), objects.CreateStencilState(desc));

    EXPECT_EQ(objects.BlendWithWriteMask(nullptr, 15), objects.DefaultBlend());
    GLBlendStateObject* red = objects.BlendWithWriteMask(nullptr, 8);
    EXPECT_EQ(red->gl.desc.targets[7].writeMask, 8);
    EXPECT_EQ(red->renderTargets[0].writeMask, 8);

    GLRasterStateObject* base = objects.CreateRasterState(GfxRasterStateDesc{1, 2.0f, 0.5f});
    GLRasterStateObject* raised = objects.RasterWithAddedBias(base, -0.9f, 1.0f);
    EXPECT_EQ(raised->gl.depthBias, 1) << "2 - 0.9 toward zero";
    EXPECT_EQ(raised->gl.slopeDepthBias, 1.5f);
    EXPECT_EQ(raised->gl.cullMode, 1);
    EXPECT_EQ(objects.RasterWithCullMode(base, 1), base);
    EXPECT_EQ(objects.RasterWithCullMode(base, 0)->gl.depthBias, 2);
}

TEST_F(FakeStateTest, BiasesAndForcedCullingPickTheMatchingRasterObject)
{
    DeviceRasterState* biased = m_Device->CreateRasterState({2, 1.9f, 0.5f});
    DeviceRasterState* plain = m_Device->CreateRasterState({2, 0.0f, 0.0f});
    m_Device->SetRasterState(biased);
    EXPECT_EQ(Objects().CurrentRaster()->gl.depthBias, 1) << "truncated toward zero";
    m_Fake.ClearCalls();
    m_Device->SetRasterState(plain);
    EXPECT_EQ(Last("glPolygonOffset"), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(Last("glDisable"), (std::vector<double>{double(GL_POLYGON_OFFSET_FILL)}));
    // With no global bias and no forced cull mode the object is applied as given.
    EXPECT_EQ(Objects().CurrentRaster(), plain);

    m_Device->SetGlobalDepthBias(1.0f, 2.0f);
    m_Device->SetRasterState(plain);
    EXPECT_EQ(Objects().CurrentRaster()->gl.depthBias, 1);
    EXPECT_EQ(Objects().CurrentRaster()->gl.slopeDepthBias, 2.0f);
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);

    m_Fake.ClearCalls();
    m_Device->SetForcedCullMode(0);
    EXPECT_EQ(Objects().CurrentRaster()->gl.cullMode, 0);
    EXPECT_EQ(Last("glDisable"), (std::vector<double>{double(GL_CULL_FACE)}));
    m_Device->SetRasterState(m_Device->CreateRasterState({1, 0.0f, 0.0f}));
    EXPECT_EQ(Objects().CurrentRaster()->gl.cullMode, 0);
}

TEST_F(FakeStateTest, FrontFacesFollowInvertedCullingAndNegativeScaleWinding)
{
    m_Fake.ClearCalls();
    m_Device->SetNegativeScaleWinding(true);
    EXPECT_EQ(Last("glFrontFace"), (std::vector<double>{double(GL_CCW)}));
    m_Device->SetInvertCulling(true);
    EXPECT_EQ(Last("glFrontFace"), (std::vector<double>{double(GL_CW)}));
    m_Device->SetInvertCulling(true);
    EXPECT_EQ(m_Fake.Count("glFrontFace"), 2u) << "unchanged values call nothing";
    m_Device->SetNegativeScaleWinding(false);
    EXPECT_EQ(Last("glFrontFace"), (std::vector<double>{double(GL_CCW)}));
    EXPECT_FALSE(m_Device->GetWireframe());
    m_Device->SetWireframe(true);
    EXPECT_FALSE(m_Device->GetWireframe());
}

TEST_F(FakeStateTest, StencilStatesApplyWhenTheObjectOrTheReferenceChanges)
{
    GfxStencilStateDesc desc = DefaultStencilDescription();
    desc.enabled = 1;
    desc.front = {3, 2, 0, 0};
    DeviceStencilState* state = m_Device->CreateStencilState(desc);
    EXPECT_EQ(m_Device->CreateStencilState(desc), state);
    m_Fake.ClearCalls();
    m_Device->SetStencilState(state, 1);
    const size_t calls = m_Fake.calls.size();
    EXPECT_GT(calls, 0u);
    m_Device->SetStencilState(state, 1);
    EXPECT_EQ(m_Fake.calls.size(), calls);
    m_Device->SetStencilState(state, 2);
    EXPECT_GT(m_Fake.calls.size(), calls);
    EXPECT_EQ(Objects().CurrentStencilReference(), 2);
}

TEST_F(FakeStateTest, SRGBWritesFollowTheCapabilitiesAndLinearTargets)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsLinearRendering = true;
    caps.gl.hasSRGBWriteControl = true;
    m_Fake.ClearCalls();
    m_Device->SetSRGBWrite(true);
    EXPECT_TRUE(m_Device->GetSRGBWrite());
    EXPECT_EQ(Last("glEnable"), (std::vector<double>{double(GL_FRAMEBUFFER_SRGB)}));
    // Restricted and linear targets: asked for, not applied.
    caps.restrictSRGBWrite = true;
    m_Device->GetDeviceState().linearTargets = true;
    m_Device->SetSRGBWrite(true);
    EXPECT_EQ(Last("glDisable"), (std::vector<double>{double(GL_FRAMEBUFFER_SRGB)}));
    EXPECT_TRUE(m_Device->GetSRGBWrite());
    caps.gl.hasSRGBWriteControl = false;
    EXPECT_FALSE(m_Device->GetSRGBWrite());
}

TEST_F(FakeStateTest, ResetStateRecordsTheDefaultsAsCurrent)
{
    // What a plug-in event leaves: the default GL state, matched by the current objects.
    m_Device->SetDepthState(m_Device->CreateDepthState({1, 2}));
    m_Device->AfterPluginEvent();
    EXPECT_EQ(Objects().CurrentDepth(), Objects().DefaultDepth());
    EXPECT_EQ(Objects().CurrentBlend(), m_Device->CreateBlendState(DefaultBlendDescription()));
    EXPECT_EQ(Objects().CurrentRaster(), m_Device->CreateRasterState({2, 0.0f, 0.0f}));
    EXPECT_EQ(Objects().CurrentStencil(), m_Device->CreateStencilState(DefaultStencilDescription()));
}

TEST(GLStateTranslation, BlendDescriptionsNeedBlendingUnlessEveryTargetPassesThrough)
{
    GfxBlendStateDesc desc = DefaultBlendDescription();
    EXPECT_FALSE(TranslateBlendState(desc).blendingNeeded);
    desc.targets[3].alphaOp = 4;
    GLBlendState max = TranslateBlendState(desc);
    EXPECT_TRUE(max.blendingNeeded);
    EXPECT_EQ(max.targets[3].alphaEquation, uint16_t(GL_MAX));
    EXPECT_EQ(max.targets[3].equationFlags, kGLBlendEquationMinMax);
    desc = DefaultBlendDescription();
    desc.targets[0].colorOp = 21;
    GLBlendState advanced = TranslateBlendState(desc);
    EXPECT_EQ(advanced.targets[0].equationFlags, kGLBlendEquationAdvanced);
    desc = DefaultBlendDescription();
    desc.separateTargets = 1;
    EXPECT_TRUE(TranslateBlendState(desc).blendingNeeded);
}

TEST(GLStateTranslation, CompareFunctionsAndValuesOutsideTheTables)
{
    EXPECT_EQ(TranslateStencilCompare(0), uint32_t(GL_ALWAYS));
    EXPECT_EQ(TranslateStencilCompare(8), uint32_t(GL_ALWAYS));
    EXPECT_EQ(TranslateStencilCompare(2), uint32_t(GL_LESS));
    EXPECT_EQ(TranslateStencilOperation(7), uint32_t(GL_DECR_WRAP));

    // Values from damaged shader data take the pass-through entry and are reported once per table.
    ResetRenderStateRangeReports();
    CoreLogCapture log;
    GfxBlendStateDesc desc = DefaultBlendDescription();
    desc.targets[0].sourceColor = 200;
    desc.targets[0].destinationColor = 11;
    desc.targets[1].colorOp = 36;
    const GLBlendState state = TranslateBlendState(desc);
    EXPECT_EQ(state.targets[0].sourceColor, uint16_t(GL_ONE));
    EXPECT_EQ(state.targets[0].destinationColor, uint16_t(GL_ZERO));
    EXPECT_EQ(state.targets[1].colorEquation, uint16_t(GL_FUNC_ADD));
    EXPECT_FALSE(state.blendingNeeded);
    GfxStencilStateDesc stencil = DefaultStencilDescription();
    stencil.front = {9, 8, 255, 0};
    const GLStencilState translated = TranslateStencilState(stencil);
    EXPECT_EQ(translated.front[0], uint16_t(GL_ALWAYS));
    EXPECT_EQ(translated.front[1], uint16_t(GL_KEEP));
    EXPECT_EQ(translated.front[2], uint16_t(GL_KEEP));
    EXPECT_EQ(log.Count("Render state blend factor"), 1u);
    EXPECT_EQ(log.Count("Render state blend operation 36"), 1u);
    EXPECT_EQ(log.Count("Render state compare function 9"), 1u);
    EXPECT_EQ(log.Count("Render state stencil operation"), 1u);
}
} // namespace
