// Frames and draws of the GL device on the recording fake driver: scissor and viewport calls, clears
// through the opened write masks, validity and ownership, the draw choice and its statistics, vertex
// input per base vertex, the geometry-stage check, mapped buffer writes, indirect draws and the dynamic
// geometry parameters.

#include "Runtime/GfxDevice/DeviceStateObjects.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Platform/Linux/Window/GLContextStore.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using gltest::FakeGLDriver;

class FakeDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Device.get(), nullptr);
        m_Layout.channels[0] = {0, 0, 0, 4};
        m_Declaration = m_Device->GetVertexDeclaration(m_Layout);
        m_Vertices = MakeBuffer(kGfxBufferVertex, 256);
        m_Indices = MakeBuffer(kGfxBufferIndex, 64);
        m_Device->BeginFrameStats();
        m_Fake.ClearCalls();
    }
    void TearDown() override
    {
        m_Device->DeleteBuffer(m_Vertices);
        m_Device->DeleteBuffer(m_Indices);
    }
    GfxBuffer* MakeBuffer(uint32_t flags, uint32_t size, uint32_t usageMode = 0)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.words[0] = flags;
        desc.words[1] = usageMode;
        desc.words[2] = 16;
        std::vector<uint8_t> data(size, 0);
        return m_Device->CreateBuffer(desc, data.data());
    }
    void Draw(std::vector<GfxDrawRange> ranges, bool indexed = true)
    {
        const GfxVertexStream streams[1] = {{m_Vertices, 16}};
        m_Device->DrawBuffers(indexed ? m_Indices : nullptr, streams, 1, ranges.data(), int32_t(ranges.size()),
                              m_Declaration, 1u);
    }
    std::vector<std::string> DrawCallNames() const
    {
        std::vector<std::string> names;
        for (const gltest::FakeGLCall& call : m_Fake.calls)
            if (call.name.rfind("glDraw", 0) == 0)
                names.push_back(call.name);
        return names;
    }

    FakeGLDriver m_Fake;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
    VertexChannelLayout m_Layout = {};
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
};

GfxDrawRange Range(int32_t topology, int32_t indexCount, int32_t instances, int32_t baseVertex = 0)
{
    return GfxDrawRange{topology, 0, indexCount, baseVertex, 0, 4, instances, 0};
}

TEST_F(FakeDrawTest, ScissorIsSwitchedOnlyWhenItsStateChanges)
{
    m_Device->SetScissorRect({1, 2, 3, 4});
    m_Device->SetScissorRect({5, 6, 7, 8});
    EXPECT_EQ(m_Fake.Count("glEnable"), 1u);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect().x, 5);
    m_Device->DisableScissor();
    m_Fake.ClearCalls();
    m_Device->DisableScissor();
    EXPECT_TRUE(m_Fake.calls.empty());
    EXPECT_FALSE(m_Device->IsScissorEnabled());
}

TEST_F(FakeDrawTest, AViewportTheFramebufferHoldsIsStoredWithoutAGLCall)
{
    m_Device->SetViewport({0, 0, 32, 16});
    m_Device->BeforeDrawCall();
    m_Fake.ClearCalls();
    // The same rectangle on another path: the device's copy changes, GL's does not need to.
    m_Device->SetViewport({1, 1, 8, 8});
    m_Device->BeforeDrawCall();
    m_Device->SetViewport({0, 0, 32, 16});
    m_Fake.ClearCalls();
    m_Device->SetViewport({0, 0, 32, 16});
    EXPECT_EQ(m_Fake.Count("glViewport"), 0u);
    EXPECT_EQ(m_Device->GetViewport().width, 32);
}

TEST_F(FakeDrawTest, AColourClearOpensTheWriteMasksOfAMaskedBlendObject)
{
    GfxBlendStateDesc desc = {};
    for (GfxBlendTargetDesc& target : desc.targets)
    {
        target.writeMask = 0;
        target.sourceColor = target.sourceAlpha = 1;
    }
    m_Device->SetBlendState(m_Device->CreateBlendState(desc));
    m_Fake.ClearCalls();
    const float red[4] = {1, 0, 0, 1};
    m_Device->Clear(1, red, 1.0f, 0);
    const std::vector<gltest::FakeGLCall> masks = m_Fake.CallsNamed("glColorMask");
    ASSERT_FALSE(masks.empty());
    EXPECT_EQ(masks.back().args, (std::vector<double>{1, 1, 1, 1}));
    ASSERT_EQ(m_Fake.Count("glClear"), 1u);
    EXPECT_EQ(m_Fake.CallsNamed("glClear")[0].args[0], double(GL_COLOR_BUFFER_BIT));
}

TEST_F(FakeDrawTest, DepthAndStencilClearsTurnWritesOn)
{
    m_Device->SetDepthState(m_Device->CreateDepthState({false, 4}));
    m_Fake.ClearCalls();
    const float black[4] = {};
    m_Device->Clear(6, black, 1.0f, 3);
    ASSERT_FALSE(m_Fake.CallsNamed("glDepthMask").empty());
    EXPECT_EQ(m_Fake.CallsNamed("glDepthMask").back().args[0], 1.0);
    EXPECT_EQ(m_Fake.CallsNamed("glClear")[0].args[0], double(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    EXPECT_EQ(m_Fake.CallsNamed("glClearStencil")[0].args[0], 3.0);
}

TEST_F(FakeDrawTest, ValidityFollowsTheMasterAndReleaseFlushesOnlyWhileValid)
{
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_TRUE(m_Device->TryAcquireThreadOwnership()) << "no window: nothing to hand over";
    m_Device->TryReleaseThreadOwnership();
    EXPECT_EQ(m_Fake.Count("glFlush"), 1u);
    DestroyMasterGraphicsContext();
    EXPECT_FALSE(m_Device->IsValidState());
    m_Fake.ClearCalls();
    EXPECT_FALSE(m_Device->TryReleaseThreadOwnership());
    EXPECT_EQ(m_Fake.Count("glFlush"), 0u);
}

TEST_F(FakeDrawTest, StatisticsCountPrimitivesPerTopologyAndInstance)
{
    Draw({Range(1, 10, 3)});
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kPrimitives), 24);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kVertices), 12);
    Draw({Range(0, 6, 0), Range(3, 8, 1)});
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kPrimitives), 24 + 2 + 4) << "0 instances count as 1";
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kDrawCalls), 3);
    EXPECT_EQ(stats.GetDrawCounter(GfxDeviceStats::kBatches), 2);
}

struct ChoiceCase
{
    int32_t instances, baseVertex;
    bool baseVertexSupported, indexed;
    const char* call;
};

TEST_F(FakeDrawTest, TheDrawCallFollowsInstancesBaseVertexAndSupport)
{
    ASSERT_TRUE(GetGraphicsCaps().shaderCapabilities & 0x800);
    const ChoiceCase cases[] = {
        {1, 0, true, true, "glDrawElements"},
        {0, 0, true, true, "glDrawElements"},
        {2, 0, true, true, "glDrawElementsInstanced"},
        {1, 5, true, true, "glDrawElementsBaseVertex"},
        {3, 5, true, true, "glDrawElementsInstancedBaseVertex"},
        {1, 5, false, true, "glDrawElements"},
        {1, 0, true, false, "glDrawArrays"},
        {2, 0, true, false, "glDrawArraysInstanced"},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.call);
        GLCaps().hasBaseVertex = c.baseVertexSupported;
        m_Fake.ClearCalls();
        Draw({Range(0, 6, c.instances, c.baseVertex)}, c.indexed);
        EXPECT_EQ(DrawCallNames(), std::vector<std::string>{c.call});
    }
}

TEST_F(FakeDrawTest, WithoutBaseVertexTheInputIsSetUpAgainOnlyWhenTheBaseVertexChanges)
{
    GLCaps().hasBaseVertex = false;
    Draw({Range(0, 6, 1, 4), Range(0, 6, 1, 4), Range(0, 6, 1, 4)});
    EXPECT_EQ(m_Fake.Count("glVertexAttribPointer"), 1u);
    const std::vector<gltest::FakeGLCall> pointers = m_Fake.CallsNamed("glVertexAttribPointer");
    EXPECT_EQ(pointers[0].args.back(), 4.0 * 16) << "the attribute pointer absorbs the base vertex";
    m_Fake.ClearCalls();
    Draw({Range(0, 6, 1, 8), Range(0, 6, 1, 8), Range(0, 6, 1, 4)});
    EXPECT_EQ(m_Fake.Count("glVertexAttribPointer"), 2u);
    EXPECT_EQ(m_Fake.Count("glDrawElements"), 3u) << "the base vertex is never passed to GL";
}

TEST_F(FakeDrawTest, ARangePastTheIndexBufferIsSkippedWithOneError)
{
    CoreLogCapture log;
    GfxDrawRange past = Range(0, 30, 1);
    past.firstIndexByte = 8;
    Draw({past, Range(0, 6, 1)});
    Draw({past});
    EXPECT_EQ(m_Fake.Count("glDrawElements"), 1u);
    EXPECT_EQ(log.Count("reads past its index buffer"), 1u);
}

TEST_F(FakeDrawTest, MappedWritesMapToTheEndWithTheWriteModesAccessBits)
{
    GfxBuffer* dynamic = MakeBuffer(kGfxBufferVertex, 128, 1);
    GfxBuffer* streamed = MakeBuffer(kGfxBufferVertex, 128, 2);
    m_Fake.ClearCalls();
    ASSERT_NE(m_Device->BeginBufferWrite(dynamic, 32, 0), nullptr);
    m_Device->EndBufferWrite(dynamic, 16);
    ASSERT_NE(m_Device->BeginBufferWrite(streamed, 0, 0), nullptr);
    m_Device->EndBufferWrite(streamed, 16);
    const std::vector<gltest::FakeGLCall> maps = m_Fake.CallsNamed("glMapBufferRange");
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(std::vector<double>(maps[0].args.begin() + 1, maps[0].args.end()), (std::vector<double>{32, 96, 58}));
    EXPECT_EQ(std::vector<double>(maps[1].args.begin() + 1, maps[1].args.end()), (std::vector<double>{0, 128, 50}));
    EXPECT_EQ(m_Fake.Count("glUnmapBuffer"), 2u);

    // A mapping the driver refuses gives null, and its end uploads and unmaps nothing.
    m_Fake.mapFails = true;
    m_Fake.ClearCalls();
    EXPECT_EQ(m_Device->BeginBufferWrite(dynamic, 0, 0), nullptr);
    m_Device->EndBufferWrite(dynamic, 16);
    EXPECT_EQ(m_Fake.Count("glUnmapBuffer"), 0u);
    EXPECT_EQ(m_Fake.Count("glBufferSubData"), 0u);
    m_Device->DeleteBuffer(dynamic);
    m_Device->DeleteBuffer(streamed);
}

TEST_F(FakeDrawTest, WithoutMappingWritesGoThroughStagingAtTheirOffset)
{
    GLCaps().hasMapBufferRange = false;
    GfxBuffer* buffer = MakeBuffer(kGfxBufferVertex, 128, 1);
    auto* bytes = static_cast<uint8_t*>(m_Device->BeginBufferWrite(buffer, 16, 32));
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 7;
    m_Fake.ClearCalls();
    m_Device->EndBufferWrite(buffer, 32);
    const std::vector<gltest::FakeGLCall> uploads = m_Fake.CallsNamed("glBufferSubData");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[1], 16.0);
    EXPECT_EQ(uploads[0].args[2], 32.0);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(FakeDrawTest, IndirectDrawsNeedAKnownArgumentBuffer)
{
    const GfxVertexStream streams[1] = {{m_Vertices, 16}};
    m_Device->DrawBuffersIndirect(m_Indices, streams, 1, m_Declaration, 1u, 0, 77, 0);
    m_Device->DrawNullGeometryIndirect(0, 77, 0);
    m_Device->DrawIndexedNullGeometryIndirect(0, m_Indices, 0, 0);
    EXPECT_TRUE(DrawCallNames().empty());

    GfxBufferDesc desc = {};
    desc.size = 20;
    desc.words[0] = 0x4;
    desc.words[4] = 77;
    GfxBuffer* arguments = m_Device->CreateBuffer(desc, nullptr);
    m_Fake.ClearCalls();
    m_Device->DrawBuffersIndirect(m_Indices, streams, 1, m_Declaration, 1u, 0, 77, 4);
    m_Device->DrawNullGeometryIndirect(0, 77, 0);
    EXPECT_EQ(DrawCallNames(), (std::vector<std::string>{"glDrawElementsIndirect", "glDrawArraysIndirect"}));
    m_Device->DeleteBuffer(arguments);
}

TEST_F(FakeDrawTest, AGeometryStageOfAnotherTopologyIsReportedAndStillDrawn)
{
    gltest::ShaderNamesScope names;
    m_Fake.geometryInputType = GL_POINTS;
    const std::string source = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
                               "in_POSITION0; }\n#endif\n#ifdef GEOMETRY\nvoid main() {}\n#endif\n#ifdef "
                               "FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    GpuProgramCreateInfo info;
    GpuProgram* program = m_Device->CreateGpuProgram(8, source.data(), source.size(), &info);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GfxPassPrograms programs;
    programs.programs[0] = program;
    m_Device->SetShaders(programs);
    EXPECT_EQ(static_cast<GpuProgram*>(m_Device->GetCurrentProgram()), program);
    CoreLogCapture log;
    Draw({Range(0, 6, 1), Range(5, 6, 1)});
    EXPECT_EQ(log.Count("The given primitive topology does not match with the topology expected by the geometry "
                        "shader"),
              1u);
    EXPECT_EQ(m_Fake.Count("glDrawElements"), 2u);
    programs.programs[0] = nullptr;
    m_Device->SetShaders(programs);
    m_Device->DestroyGpuProgram(program);
}

TEST_F(FakeDrawTest, ARepeatedDrawIssuesTheDrawCallAlone)
{
    gltest::ShaderNamesScope nameTables;
    const std::string source = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
                               "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = "
                               "vec4(1.0); }\n#endif\n";
    GpuProgramCreateInfo info;
    GpuProgram* program = m_Device->CreateGpuProgram(8, source.data(), source.size(), &info);
    ASSERT_NE(program, nullptr);
    const std::vector<uint8_t> values = gltest::MakeValueStream({});
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = info.reflectedParameters;
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());
    const GfxTextureBinding binding = {0, -1, 0};
    for (int32_t i = 0; i < 3; ++i)
    {
        m_Fake.ClearCalls();
        m_Device->SetShaders(programs);
        m_Device->SetTextures(0, 1, &binding);
        Draw({Range(0, 6, 1)});
    }
    std::vector<std::string> issued;
    for (const gltest::FakeGLCall& call : m_Fake.calls)
        issued.push_back(call.name);
    EXPECT_EQ(issued, std::vector<std::string>{"glDrawElements"});
    m_Device->DestroyGpuProgram(program);
    EXPECT_EQ(m_Device->GetCurrentProgram(), nullptr) << "a destroyed program is no longer current";
}

TEST_F(FakeDrawTest, TheObjectToWorldMatrixReachesItsUniformBeforeTheDraw)
{
    gltest::ShaderNamesScope nameTables;
    m_Fake.uniforms = {{"velto_ObjectToWorld", 1, GL_FLOAT_MAT4, 5}};
    const std::string source = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 "
                               "velto_ObjectToWorld;\nvoid main() { gl_Position = velto_ObjectToWorld * "
                               "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = "
                               "vec4(1.0); }\n#endif\n";
    GpuProgramCreateInfo info;
    GpuProgram* program = m_Device->CreateGpuProgram(8, source.data(), source.size(), &info);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(info.reflectedParameters->GetBuiltinMatrixSlot(0).index, 5);
    const std::vector<uint8_t> values = gltest::MakeValueStream({});
    GfxPassPrograms programs;
    programs.programs[0] = program;
    programs.parameters[0] = info.reflectedParameters;
    programs.values[0] = values.data();
    programs.valueSizes[0] = uint32_t(values.size());
    m_Device->SetShaders(programs);
    Matrix4x4f world = {};
    for (int32_t i = 0; i < 16; ++i)
        world.m_Data[i] = float(i % 5 == 0 ? 1 : 0);
    world.m_Data[12] = 7.0f;
    m_Device->SetWorldMatrix(world);
    m_Fake.ClearCalls();
    Draw({Range(0, 6, 1)});
    const std::vector<gltest::FakeGLCall> uploads = m_Fake.CallsNamed("glUniformMatrix4fv");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[0], 5.0);
    programs.programs[0] = nullptr;
    m_Device->SetShaders(programs);
    m_Device->DestroyGpuProgram(program);
}

TEST_F(FakeDrawTest, MappedDynamicBuffersTakeWriteModeTwoWithChunks)
{
    GLCaps().hasMapBufferRangeAlt = true;
    const GfxDeviceGLES::DynamicGeometryParams mapped = GfxDeviceGLES::GetDynamicGeometryParams();
    EXPECT_EQ(mapped.writeMode, 2);
    EXPECT_EQ(mapped.vertexChunkBytes, 1048576u);
    EXPECT_EQ(mapped.indexChunkBytes, 65536u);
    GLCaps().hasMapBufferRangeAlt = false;
    const GfxDeviceGLES::DynamicGeometryParams plain = GfxDeviceGLES::GetDynamicGeometryParams();
    EXPECT_EQ(plain.writeMode, 1);
    EXPECT_EQ(plain.vertexChunkBytes, 0u);
}
} // namespace
