// GL programs on the recording fake driver: compile and link reports, variant building, reflection of
// scripted uniforms, and the GL calls and uniform-buffer bytes of parameter upload.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/Programs/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLProgramTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using gltest::ConsoleRecorder;
using gltest::FakeGLDriver;
using gltest::FakeUniform;
using gltest::FindValue;
using gltest::MakeValueStream;
using gltest::PropertyId;
using gltest::StreamRecord;

const char kUnlit[] = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; "
                      "}\n#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";

class FakeProgramTest : public ::testing::Test
{
protected:
    std::unique_ptr<GpuProgramGLES> Build(const std::string& text, const char* shaderName = "Test/Fake")
    {
        m_ShaderName = EngineString(shaderName);
        m_Info = std::make_unique<GpuProgramCreateInfo>();
        m_Info->shaderName = &m_ShaderName;
        return std::make_unique<GpuProgramGLES>(*m_Device, text.data(), text.size(), m_Info.get());
    }
    const GpuProgramParameters& Parameters() const { return *m_Info->reflectedParameters; }
    GLWrapper& Api() { return m_Device->GetWrapper(); }

    FakeGLDriver m_Fake;
    gltest::ShaderNamesScope m_Names;
    gltest::FakeGLDeviceScope m_Device{m_Fake};
    EngineString m_ShaderName;
    std::unique_ptr<GpuProgramCreateInfo> m_Info;
};

TEST_F(FakeProgramTest, ACompileFailureWithoutInfoLogIsOneErrorAndNoSourceReport)
{
    m_Fake.failingShaderTypes = {GL_FRAGMENT_SHADER};
    CoreLogCapture log;
    ConsoleRecorder console;
    uint32_t shader = Api().CompileShaderStage(kGLShaderStageFragment, "void main() {}");
    EXPECT_FALSE(Api().CheckShaderCompiled(shader));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count("GLSL compilation failed, no infolog provided"), 1u);
    // Only the error's own text: no source listing, no stage line.
    EXPECT_EQ(console.Text().find("--------"), std::string::npos) << console.Text();
    EXPECT_EQ(console.Text().find("fragment evaluation shader"), std::string::npos);
    EXPECT_EQ(m_Fake.Count("glDeleteShader"), 1u);
}

TEST_F(FakeProgramTest, AFailedLinkOfTheCurrentProgramUnbindsItFirst)
{
    uint32_t program = Api().CreateProgramWithStages(1, 0, 0, 0, 2);
    EXPECT_EQ(m_Fake.Count("glAttachShader"), 2u);
    const uint32_t name = program;
    Api().UseProgram(program, false);
    m_Fake.linkSucceeds = false;
    m_Fake.programInfoLog = "error: nothing links";
    CoreLogCapture log;
    m_Fake.ClearCalls();
    Api().LinkProgram(program);
    EXPECT_FALSE(Api().CheckProgramLinked(program));
    EXPECT_EQ(log.Count("-------- GLSL link error: error: nothing links\n\n"), 1u);
    std::vector<std::string> order;
    for (const gltest::FakeGLCall& call : m_Fake.calls)
        if (call.name == "glUseProgram" || call.name == "glDeleteProgram")
            order.push_back(call.name + "(" + std::to_string(int64_t(call.args[0])) + ")");
    EXPECT_EQ(order, (std::vector<std::string>{"glUseProgram(0)", "glDeleteProgram(" + std::to_string(name) + ")"}));
    // The shadow no longer names it, so making a program of that name current is not skipped.
    Api().UseProgram(name, false);
    EXPECT_EQ(m_Fake.Count("glUseProgram"), 2u);
}

TEST_F(FakeProgramTest, AStageThatDoesNotCompileIsReportedInsteadOfTheLink)
{
    m_Fake.failingShaderTypes = {GL_FRAGMENT_SHADER};
    m_Fake.shaderInfoLog = "0:1: error: broken";
    m_Fake.programInfoLog = "error: the fragment shader did not compile";
    CoreLogCapture log;
    ConsoleRecorder console;
    auto program = Build(kUnlit, "Test/Broken");
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(program->GetProgram(), 0u);
    EXPECT_EQ(m_Fake.Count("glDeleteProgram"), 1u);
    EXPECT_NE(console.Text().find("fragment evaluation shader\n0:1: error: broken\n"), std::string::npos)
        << console.Text();
    EXPECT_EQ(console.Text().find("vertex shader"), std::string::npos) << "the vertex stage compiled";
    EXPECT_EQ(log.Count("GLSL link"), 0u) << "the link error is only the compile failure again";

    // Stages that compiled but do not link: the link error, no stage report.
    m_Fake.failingShaderTypes.clear();
    m_Fake.linkSucceeds = false;
    ConsoleRecorder second;
    auto unlinked = Build(kUnlit, "Test/Unlinked");
    EXPECT_FALSE(unlinked->IsSupported());
    EXPECT_EQ(log.Count("-------- GLSL link error: error: the fragment shader did not compile\n\n"), 1u);
    EXPECT_EQ(second.Text().find("Shader compilation failed"), std::string::npos) << second.Text();
}

TEST_F(FakeProgramTest, VariantsTextsGiveTwoStagesAndEmptyTextNoProgram)
{
    auto program = Build(kUnlit);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetProgramKind(), 6);
    EXPECT_EQ(m_Fake.Count("glAttachShader"), 2u);
    EXPECT_NE(program->GetProgram(), 0u);
    EXPECT_EQ(m_Info->backendWord, 1) << "in_POSITION0 feeds channel 0";

    m_Fake.ClearCalls();
    auto empty = Build("");
    EXPECT_TRUE(empty->IsSupported());
    EXPECT_EQ(empty->GetProgram(), 0u);
    EXPECT_EQ(m_Fake.Count("glCreateProgram"), 0u);
    // Applying a program without a GL program sends nothing.
    const std::vector<uint8_t> stream = MakeValueStream({});
    empty->ApplyParameters(GpuProgramParameters(), stream.data(), stream.size());
    EXPECT_TRUE(m_Fake.calls.empty());
}

TEST_F(FakeProgramTest, TheDeviceMakesGLProgramsOfTheTypesTheContextLists)
{
    GpuProgramCreateInfo info;
    GpuProgram* program = m_Device->CreateGpuProgram(8, kUnlit, sizeof(kUnlit) - 1, &info);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetProgramKind(), 6);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_NE(info.reflectedParameters, nullptr);
    m_Device->DestroyGpuProgram(program);
    // Type 5 is the ES 2 type, which a desktop 4.5 context does not list.
    EXPECT_EQ(m_Device->CreateGpuProgram(5, kUnlit, sizeof(kUnlit) - 1, &info), nullptr);
}

TEST_F(FakeProgramTest, TheCommonTextBeginsEveryStageAndIsTheWholeOfAMissingOne)
{
    auto program = Build("#version 150\n#ifdef VERTEX\nvoid main() {}\n#endif\n");
    std::string vertex, fragment;
    for (const auto& [shader, type] : m_Fake.shaderTypes)
        (type == GL_VERTEX_SHADER ? vertex : fragment) = m_Fake.shaderSources[shader];
    EXPECT_EQ(vertex.rfind("#version 150\n", 0), 0u) << vertex;
    EXPECT_NE(vertex.find("void main() {}"), std::string::npos) << vertex;
    EXPECT_EQ(fragment, "#version 150");
    EXPECT_EQ(m_Fake.shaderTypes.size(), 2u);
}

TEST_F(FakeProgramTest, MoreAttributeNamesThanThePlatformHasReportsOnceAndKeepsTheDefaultMask)
{
    GetGraphicsCaps().gl.maxVertexAttributes = 2;
    CoreLogCapture log;
    const std::string text = "#version 150\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec2 "
                             "in_TEXCOORD0;\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n";
    auto program = Build(text);
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 2)"), 1u);
    EXPECT_EQ(uint32_t(m_Info->backendWord), 0xFFFFFFFFu);
    EXPECT_EQ(m_Fake.Count("glBindAttribLocation"), 2u);
    EXPECT_TRUE(program->IsSupported()) << "the link decides";
}

TEST_F(FakeProgramTest, AGeometryStageWithoutTheCapabilityLeavesTheVariantUnsupported)
{
    GetGraphicsCaps().shaderCapabilities &= ~int32_t(0x1000);
    ConsoleRecorder console;
    CoreLogCapture log;
    const std::string text = std::string(kUnlit) + "#ifdef GEOMETRY\nvoid main() {}\n#endif\n";
    auto program = Build(text, "Test/Geometry");
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(console.Text(), "Note: Creation of internal variant of shader 'Test/Geometry' failed.\n");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(m_Fake.Count("glCreateShader"), 0u);
}

TEST_F(FakeProgramTest, AnUnsupportedGeometryInputIsRefusedAfterTheLink)
{
    m_Fake.geometryInputType = GL_TRIANGLES_ADJACENCY;
    CoreLogCapture log;
    const std::string text = std::string(kUnlit) + "#ifdef GEOMETRY\nvoid main() {}\n#endif\n";
    auto program = Build(text);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(log.Count("GLSL shader program has a geometry shader with unsupported primitive input type"), 1u);
    EXPECT_EQ(m_Fake.Count("glDeleteProgram"), 1u);
    EXPECT_EQ(program->GetProgram(), 0u);
}

TEST_F(FakeProgramTest, ShortOrMalformedCrossCompilerMatrixNamesStayOrdinaryUniforms)
{
    m_Fake.uniforms = {
        {"hlslcc_mtx4x[0]", 4, GL_FLOAT_VEC4, 0},
        {"hlslcc_mtx0x4M[0]", 4, GL_FLOAT_VEC4, 4},
        {"hlslcc_mtx4x4M[0]", 4, GL_FLOAT_VEC4, 8},
    };
    auto program = Build(kUnlit);
    ASSERT_TRUE(program->IsSupported());
    const dynamic_array<ValueParameter>& values = Parameters().GetValueParams();
    ASSERT_EQ(values.size(), 3u);
    const int32_t shortName = FindValue(values, "hlslcc_mtx4x");
    const int32_t zero = FindValue(values, "hlslcc_mtx0x4M");
    const int32_t matrix = FindValue(values, "M");
    ASSERT_GE(shortName, 0);
    ASSERT_GE(zero, 0);
    ASSERT_GE(matrix, 0);
    EXPECT_EQ(values[shortName].columns, 4);
    EXPECT_EQ(values[shortName].arraySize, 4);
    EXPECT_EQ(values[shortName].flags, 0);
    EXPECT_EQ(values[zero].flags, 0);
    EXPECT_EQ(values[matrix].flags, 3);
    EXPECT_EQ(values[matrix].arraySize, 0);
}

TEST_F(FakeProgramTest, WithoutUniformBuffersAMissingLocationStaysAGlobalOfIndexMinusOne)
{
    GetGraphicsCaps().gl.hasUniformBuffers = false;
    m_Fake.uniformBlocks = {{"VeltoPerDraw", 64}};
    m_Fake.uniforms = {{"_Member", 1, GL_FLOAT_VEC4, -1, 0, 16}};
    auto program = Build(kUnlit);
    const dynamic_array<ValueParameter>& values = Parameters().GetValueParams();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].index, -1);
    EXPECT_TRUE(Parameters().GetConstantBuffers().empty());
    EXPECT_EQ(m_Fake.Count("glGetActiveUniformsiv"), 0u);
}

TEST_F(FakeProgramTest, OnlyTheFullInstancingPrefixMarksABlockPerInstance)
{
    m_Fake.uniformBlocks = {{"VeltoInstancingX", 32}, {"VeltoInstancin", 32}};
    auto program = Build(kUnlit);
    const std::vector<ConstantBufferRecord>& buffers = Parameters().GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].kind, kConstantBufferPerInstance);
    EXPECT_EQ(buffers[1].kind, kConstantBufferOrdinary);
    EXPECT_EQ(buffers[0].bindIndex, 0);
    EXPECT_EQ(buffers[1].bindIndex, 1);
    // Set-up registers each of them with the device.
    EXPECT_GE(m_Device->GetUniformBuffers().FindUniformBuffer(PropertyId("VeltoInstancingX"), 32), 0);
    EXPECT_GE(m_Device->GetUniformBuffers().FindUniformBuffer(PropertyId("VeltoInstancin"), 32), 0);
}

// One program with every kind of value the setters tell apart.
class FakeUploadTest : public FakeProgramTest
{
protected:
    void SetUp() override
    {
        m_Fake.uniformBlocks = {{"Block", 112}};
        m_Fake.uniforms = {
            {"_Color", 1, GL_FLOAT_VEC4, 10},
            {"_Floats[0]", 100, GL_FLOAT, 11},
            {"_Scalar", 1, GL_FLOAT, 12},
            {"_Ints", 1, GL_INT_VEC3, 13},
            {"_UInts", 1, GL_UNSIGNED_INT_VEC3, 14},
            {"hlslcc_mtx4x4M[0]", 8, GL_FLOAT_VEC4, 15},
            {"_Matrix", 1, GL_FLOAT_MAT4, 16},
            {"_Matrix2", 1, GL_FLOAT_MAT2, 17},
            {"_Matrix3", 1, GL_FLOAT_MAT3, 18},
            {"_IntScalar", 1, GL_INT, 19},
            {"_BlockScalars[0]", 3, GL_FLOAT, -1, 0, 0},
            {"_BlockMatrix3", 1, GL_FLOAT_MAT3, -1, 0, 48},
            {"_BlockInt2", 1, GL_INT_VEC2, -1, 0, 96},
        };
        m_Program = Build(kUnlit);
        ASSERT_TRUE(m_Program->IsSupported());
        ASSERT_EQ(Parameters().GetConstantBuffers().size(), 1u);
        m_Fake.ClearCalls();
    }
    int32_t Global(const char* name) const { return FindValue(Parameters().GetValueParams(), name); }
    int32_t Member(const char* name) const { return FindValue(Parameters().GetConstantBuffers()[0].values, name); }
    void Apply(const std::vector<StreamRecord>& global, const std::vector<StreamRecord>& block = {})
    {
        const std::vector<uint8_t> stream = MakeValueStream(global, {block}, 1);
        m_Program->ApplyParameters(Parameters(), stream.data(), stream.size());
    }
    const uint8_t* BlockBytes() const
    {
        UniformBufferCache& buffers = m_Device->GetUniformBuffers();
        const int32_t index = buffers.FindUniformBuffer(PropertyId("Block"), 112);
        return index >= 0 ? buffers.Record(uint32_t(index)).cpuCopy : nullptr;
    }
    std::vector<double> Words(const char* call) const
    {
        const std::vector<gltest::FakeGLCall> calls = m_Fake.CallsNamed(call);
        return calls.empty() ? std::vector<double>{} : calls.back().args;
    }

    std::unique_ptr<GpuProgramGLES> m_Program;
};

TEST_F(FakeUploadTest, UnchangedSmallValuesAreSentOnceAndLongArraysEveryTime)
{
    const StreamRecord color{Global("_Color"), 1, {0.0f, 1.0f, 0.0f, 1.0f}};
    Apply({color});
    Apply({color});
    EXPECT_EQ(m_Fake.Count("glUniform4fv"), 1u);
    Apply({{Global("_Color"), 1, {1.0f, 1.0f, 0.0f, 1.0f}}});
    EXPECT_EQ(m_Fake.Count("glUniform4fv"), 2u);

    const StreamRecord floats{Global("_Floats"), 100, std::vector<float>(100, 2.0f)};
    Apply({floats});
    Apply({floats});
    ASSERT_EQ(m_Fake.Count("glUniform1fv"), 2u);
    EXPECT_EQ(Words("glUniform1fv")[1], 100.0);
}

TEST_F(FakeUploadTest, IntegerVectorsArePackedAndSentByTheirBaseType)
{
    Apply({{Global("_Ints"), 1, {1.9f, -2.9f, 3.0f, 99.0f}}, {Global("_UInts"), 1, {4.0f, 5.0f, 6.0f, 7.0f}}});
    ASSERT_EQ(m_Fake.Count("glUniform3iv"), 1u);
    ASSERT_EQ(m_Fake.Count("glUniform3uiv"), 1u);
    EXPECT_EQ(Words("glUniform3iv")[0], 13.0);
    EXPECT_EQ(Words("glUniform3iv")[1], 1.0);
    // The packed words are those of the cache; the truncated values are 1, -2, 3.
    const UniformValueCache& cache = m_Program->GetValueCache();
    int32_t packed[3];
    std::memcpy(packed, cache.values.data() + cache.offsets[uint32_t(Global("_Ints"))], sizeof(packed));
    EXPECT_EQ(packed[0], 1);
    EXPECT_EQ(packed[1], -2);
    EXPECT_EQ(packed[2], 3);
    // Values out of the int range saturate instead of being undefined; NaN gives 0.
    Apply({{Global("_Ints"), 1, {3.0e10f, -3.0e10f, std::nanf(""), 0.0f}}});
    std::memcpy(packed, cache.values.data() + cache.offsets[uint32_t(Global("_Ints"))], sizeof(packed));
    EXPECT_EQ(packed[0], INT32_MAX);
    EXPECT_EQ(packed[1], INT32_MIN);
    EXPECT_EQ(packed[2], 0);
    EXPECT_EQ(m_Fake.Count("glUniform3iv"), 2u);
}

TEST_F(FakeUploadTest, MatricesBySizeAndForm)
{
    std::vector<float> two(32);
    for (size_t i = 0; i < two.size(); ++i)
        two[i] = float(i);
    Apply({{Global("M"), 2, two}, {Global("_Matrix"), 1, std::vector<float>(two.begin(), two.begin() + 16)}});
    ASSERT_EQ(m_Fake.Count("glUniform4fv"), 1u);
    EXPECT_EQ(Words("glUniform4fv")[1], 8.0) << "four columns per matrix";
    EXPECT_EQ(m_Fake.Count("glUniformMatrix4fv"), 1u);

    m_Fake.ClearCalls();
    Apply({{Global("_Matrix2"), 1, std::vector<float>(16, 1.0f)}});
    EXPECT_TRUE(m_Fake.calls.empty()) << "2x2 matrices are not sent";
    Apply({{Global("_Matrix3"), 1, std::vector<float>(16, 1.0f)}});
    EXPECT_EQ(m_Fake.Count("glUniformMatrix3fv"), 1u);
}

TEST_F(FakeUploadTest, BlockMembersAreWrittenIntoTheUniformBufferCopy)
{
    const uint8_t* bytes = BlockBytes();
    ASSERT_NE(bytes, nullptr);
    std::vector<float> matrix(16);
    for (size_t i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    Apply({}, {{Member("_BlockScalars"), 3, {1.0f, 2.0f, 3.0f}},
               {Member("_BlockMatrix3"), 1, matrix},
               {Member("_BlockInt2"), 1, {7.0f, -8.0f, 0.0f, 0.0f}}});
    EXPECT_EQ(m_Fake.Count("glUniform1fv") + m_Fake.Count("glUniformMatrix3fv"), 0u);
    // A scalar array: each value in the first word of its own 16-byte element, 48 bytes.
    float scalars[12];
    std::memcpy(scalars, bytes, sizeof(scalars));
    EXPECT_EQ(std::vector<float>(scalars, scalars + 12), (std::vector<float>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    // A mat3 member keeps each column in 16 bytes, as a uniform block lays it out.
    float columns[12];
    std::memcpy(columns, bytes + 48, sizeof(columns));
    EXPECT_EQ(std::vector<float>(columns, columns + 12), (std::vector<float>{1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0}));
    int32_t ints[2];
    std::memcpy(ints, bytes + 96, sizeof(ints));
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[1], -8);
}

TEST_F(FakeUploadTest, ElementCountsPastTheDeclaredArrayAreClamped)
{
    // Five elements for a single float: only one reaches the cache and GL.
    Apply({{Global("_Scalar"), 5, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}}});
    ASSERT_EQ(m_Fake.Count("glUniform1fv"), 1u);
    EXPECT_EQ(Words("glUniform1fv")[1], 1.0);
    Apply({{Global("_Color"), 3, std::vector<float>(12, 0.5f)}});
    ASSERT_EQ(m_Fake.Count("glUniform4fv"), 1u);
    EXPECT_EQ(Words("glUniform4fv")[1], 1.0);
}

TEST_F(FakeUploadTest, RecordsOfABufferTheDeviceNoLongerHoldsAreSkippedNotSentAsGlobals)
{
    m_Device->GetUniformBuffers().ClearUniformBuffers();
    CoreLogCapture log;
    Apply({{Global("_Color"), 1, {1.0f, 0.0f, 0.0f, 1.0f}}}, {{Member("_BlockScalars"), 3, {1.0f, 2.0f, 3.0f}}});
    EXPECT_EQ(m_Fake.Count("glUniform4fv"), 1u);
    EXPECT_EQ(m_Fake.Count("glUniform1fv"), 0u);
    EXPECT_EQ(log.Count("malformed"), 0u);
}

TEST_F(FakeUploadTest, AStreamThatEndsEarlyStopsTheApplyWithAnError)
{
    std::vector<uint8_t> stream = MakeValueStream({{Global("_Color"), 1, {1.0f, 0.0f, 0.0f, 1.0f}}});
    CoreLogCapture log;
    m_Program->ApplyParameters(Parameters(), stream.data(), 10);
    EXPECT_EQ(m_Fake.Count("glUniform4fv"), 0u);
    EXPECT_EQ(log.Count("the shader parameter stream is malformed"), 1u);
    // A record naming a parameter the list does not have stops it too.
    stream = MakeValueStream({{int32_t(Parameters().GetValueParams().size()), 1, {1.0f}}});
    m_Program->ApplyParameters(Parameters(), stream.data(), stream.size());
    EXPECT_EQ(log.Count("the shader parameter stream is malformed"), 2u);
}
} // namespace
