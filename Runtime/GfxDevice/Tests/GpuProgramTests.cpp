#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Programs/ShaderSourceText.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class RendererDevice : public gfxtest::RecordingDevice
{
public:
    explicit RendererDevice(int32_t renderer) { m_RendererId = renderer; }
};

// Binds a device of the given renderer as main and back end for one test.
class ProgramCreationTest : public testing::Test
{
protected:
    void Use(int32_t renderer)
    {
        m_Device = std::make_unique<RendererDevice>(renderer);
        SetMainGfxDevice(m_Device.get());
        SetBackendGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        SetBackendGfxDevice(nullptr);
        SetMainGfxDevice(nullptr);
        GetGraphicsCaps().gl = {};
        SetGpuProgramGLESFactory(nullptr);
        SetGpuProgramVKFactory(nullptr);
    }
    std::unique_ptr<RendererDevice> m_Device;
};

GpuProgram* MakeProgram(int32_t, const void*, size_t, GpuProgramCreateInfo*)
{
    return new GpuProgram();
}
GpuProgram* MakeVKProgram(GpuProgramCreateInfo*, const void*, size_t)
{
    return new GpuProgram();
}

constexpr const char* kUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might have "
                                      "a precompiled shader asset from an old Velto version.";
} // namespace

TEST(ShaderLevel, MasksGiveTheirLevels)
{
    struct Case
    {
        int32_t mask;
        int32_t level;
    };
    const Case cases[] = {
        {0, 30},
        {0x1, 20},
        {0x21, 25},
        {0xE3, 30},
        {0xFF7, 35},
        {0x201FFF, 40},
        {0xCFF7, 45},
        {0x233FFF, 46},
        {0x23FFFF, 50},
        {0x24000, 50},
        {0x21 | 0x400, 35},
        {0x40000, 50},
        {0x1 | 0x40000, 50},
        {0x21 | 0x10, 30},
        {0x1 | 0x1000, 40},
        {0xFF7 | 0x20000, 46},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderLevelFromCaps(c.mask), c.level) << std::hex << c.mask;
}

TEST_F(ProgramCreationTest, UnrecognisedTypesWarnAndAreNotUnsupported)
{
    Use(17);
    for (int32_t type : {0, 26})
    {
        CoreLogCapture capture;
        EXPECT_EQ(CreateGpuProgramForType(type, "", 0, nullptr), nullptr);
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].text, kUnrecognised);
        EXPECT_EQ(capture.Lines()[0].mode & kLogModeWarning, kLogModeWarning);
        EXPECT_EQ(IsGpuProgramTypeUnsupported(type), 0);
    }
}

TEST_F(ProgramCreationTest, TypesOfAnotherRendererGiveNothingSilently)
{
    SetGpuProgramGLESFactory(MakeProgram);
    SetGpuProgramVKFactory(MakeVKProgram);
    GetGraphicsCaps().gl.programTypes[0] = 4;
    GetGraphicsCaps().gl.programTypeCount = 1;
    CoreLogCapture capture;

    Use(17);
    EXPECT_EQ(CreateGpuProgramForType(25, "", 0, nullptr), nullptr);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(25), 1);
    std::unique_ptr<GpuProgram> gl(CreateGpuProgramForType(4, "", 0, nullptr));
    EXPECT_NE(gl, nullptr);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(4), 0);
    // Missing from the device's list: unsupported even under GL.
    EXPECT_EQ(CreateGpuProgramForType(5, "", 0, nullptr), nullptr);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(5), 1);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(1), 1);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(12), 1);

    Use(21);
    for (int32_t type = 2; type <= 8; ++type)
    {
        EXPECT_EQ(CreateGpuProgramForType(type, "", 0, nullptr), nullptr);
        EXPECT_EQ(IsGpuProgramTypeUnsupported(type), 1);
    }
    std::unique_ptr<GpuProgram> vk(CreateGpuProgramForType(25, "", 0, nullptr));
    EXPECT_NE(vk, nullptr);
    EXPECT_EQ(IsGpuProgramTypeUnsupported(25), 0);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ProgramCreationTest, NullDeviceSupportsEveryTypeWithItsNullProgram)
{
    Use(4);
    for (int32_t type = 0; type <= 30; ++type)
        EXPECT_EQ(IsGpuProgramTypeUnsupported(type), 0) << type;

    NullGfxDevice device;
    GpuProgram* program = device.CreateGpuProgram(3, "", 0, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetProgramKind(), -1);
    EXPECT_EQ(program->GetChannelMap()[7], -1);
    device.DestroyGpuProgram(program);
}

class ProgramParametersTest : public testing::Test
{
protected:
    void SetUp() override { InitializePropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
    static int32_t Id(const char* name) { return FastPropertyName(name).index; }
};

TEST_F(ProgramParametersTest, EmptyLayoutAndZeroArraySizes)
{
    GpuProgramParameters empty;
    ASSERT_TRUE(empty.MakeReady());
    EXPECT_EQ(empty.GetFloatCount() + empty.GetVectorCount() + empty.GetMatrixCount(), 0);
    EXPECT_EQ(CalculateValueSectionSize(empty.GetValueParams(), {}), 4u);
    EXPECT_EQ(empty.GetStreamSizeBound(), 4 + 12);

    GpuProgramParameters layout;
    layout.AddVectorParam("_Scalar", 0, 0, 0, 1, -1, nullptr);
    layout.AddVectorParam("_Colour", 0, 0, 0, 4, -1, nullptr);
    layout.AddMatrixParam("_Mat", 0, 0, 0, 4, 4, -1, nullptr);
    layout.AddVectorParam("_Array", 0, 3, 0, 4, -1, nullptr);
    layout.AddTextureParam("_MainTex", 0, -1, 2, nullptr);
    layout.AddBufferParam("_Buf", 0, nullptr);
    layout.AddSampler(7, 1);
    ASSERT_TRUE(layout.MakeReady());
    // (4+4) + (16+4) + (48+4) + (64+4) + 4, then the texture, buffer, sampler and fixed words.
    EXPECT_EQ(layout.GetStreamSizeBound(), 152 + 12 + 20 + 8 + 12);
    EXPECT_EQ(layout.GetSamplers()[0].bindPoint, 1);
    EXPECT_EQ(layout.GetSamplers()[0].sampler, 7);
}

TEST_F(ProgramParametersTest, SortingPutsFloatsVectorsThenMatrices)
{
    GpuProgramParameters layout;
    layout.AddMatrixParam("_OneRow", 0, 0, 0, 1, 4, -1, nullptr);
    layout.AddVectorParam("_V4", 0, 0, 0, 4, -1, nullptr);
    layout.AddMatrixParam("_M4", 0, 0, 0, 4, 4, -1, nullptr);
    layout.AddVectorParam("_F", 0, 0, 0, 1, -1, nullptr);
    layout.AddVectorParam("_V2", 0, 0, 0, 2, -1, nullptr);
    layout.AddMatrixParam("_M2", 0, 0, 0, 2, 4, -1, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    EXPECT_EQ(layout.GetFloatCount(), 1);
    EXPECT_EQ(layout.GetVectorCount(), 2);
    EXPECT_EQ(layout.GetMatrixCount(), 3);
    const char* order[] = {"_F", "_V2", "_V4", "_OneRow", "_M2", "_M4"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(layout.GetValueParams()[i].name, Id(order[i])) << i;
}

TEST_F(ProgramParametersTest, BuiltinMatricesTakeTheirSlots)
{
    PropertyNameSet names;
    GpuProgramParameters layout;
    int32_t first = layout.AddConstantBuffer("_First", 60, kConstantBufferOrdinary);
    int32_t second = layout.AddConstantBuffer("_Second", 128, kConstantBufferOrdinary);
    EXPECT_EQ(layout.GetConstantBuffers()[first].size, 64);
    layout.AddMatrixParam("velto_ObjectToWorld", 0, 0, 0, 4, 4, first, &names);
    layout.AddMatrixParam("velto_ObjectToWorld", 16, 0, 0, 4, 4, second, &names);
    layout.AddMatrixParam("velto_MatrixV", 32, 0, 0, 4, 4, second, &names);
    ASSERT_TRUE(layout.MakeReady());

    EXPECT_EQ(layout.GetBuiltinMatrixSlot(0).index, 16);
    EXPECT_EQ(layout.GetBuiltinMatrixSlot(0).key, ConstantBufferKey(128, Id("_Second")));
    EXPECT_EQ(layout.GetBuiltinMatrixOverflow(0, 0).index, 0);
    EXPECT_EQ(layout.GetBuiltinMatrixOverflow(0, 0).key, ConstantBufferKey(64, Id("_First")));
    EXPECT_EQ(layout.GetBuiltinMatrixOverflow(0, 1).index, -1);
    EXPECT_TRUE(layout.GetConstantBuffers()[first].values.empty());

    EXPECT_EQ(layout.GetBuiltinMatrixSlot(2).index, 32);
    ASSERT_EQ(layout.GetConstantBuffers()[second].values.size(), 1u);
    EXPECT_EQ(layout.GetConstantBuffers()[second].matrixCount, 1);
    EXPECT_TRUE(layout.GetValueParams().empty());
    EXPECT_EQ(layout.GetBuiltinMatrixSlot(3).index, -1);
}

TEST_F(ProgramParametersTest, NameSetHoldsEachOrdinaryNameOnce)
{
    PropertyNameSet names;
    GpuProgramParameters layout;
    layout.AddVectorParam("_Tint", 0, 0, 0, 4, -1, &names);
    layout.AddVectorParam("_Tint", 1, 0, 0, 4, -1, &names);
    layout.AddTextureParam("_MainTex", 0, -1, 2, &names);
    layout.AddVectorParam("_Time", 2, 0, 0, 4, -1, &names); // a built-in vector
    ASSERT_EQ(names.names.size(), 2u);
    EXPECT_TRUE(names.Contains(Id("_Tint")));
    EXPECT_TRUE(names.Contains(Id("_MainTex")));
    EXPECT_LT(names.names[0], names.names[1]);
    EXPECT_EQ(names.lock.GetState(), 0);
}

TEST_F(ProgramParametersTest, OversizedArraysAndListsAreRefused)
{
    CoreLogCapture capture;
    GpuProgramParameters layout;
    EXPECT_TRUE(layout.AddVectorParam("_Ok", 0, kMaxParameterArraySize, 0, 4, -1, nullptr));
    EXPECT_FALSE(layout.AddVectorParam("_Big", 0, kMaxParameterArraySize + 1, 0, 4, -1, nullptr));
    EXPECT_FALSE(layout.AddMatrixParam("_Neg", 0, -1, 0, 4, 4, -1, nullptr));
    EXPECT_FALSE(layout.AddVectorParam("_NoBuffer", 0, 0, 0, 4, 3, nullptr));
    EXPECT_EQ(layout.GetValueParams().size(), 1u);
    EXPECT_TRUE(capture.Contains("_Big"));

    GpuProgramParameters many;
    for (uint32_t i = 0; i <= kMaxParametersPerList; ++i)
        many.AddSampler(0, int32_t(i));
    EXPECT_FALSE(many.MakeReady());
    EXPECT_TRUE(capture.Contains("65535"));
}

TEST(ShaderSourceText, ExtractIfdefBlock)
{
    struct Case
    {
        const char* source;
        const char* result;
        const char* rest;
    };
    const Case cases[] = {
        {"A\n#ifdef VERTEX\nB\n#endif\nC\n", "\nB\n", "A\nC\n"},
        {"A\n#ifdef VERTEXX\nB\n#endif\n", "", "A\n#ifdef VERTEXX\nB\n#endif\n"},
        {"#ifdef VERTEX\n#if X\nB\n#endif\nD\n#endif\nE", "\n#if X\nB\n#endif\nD\n", "E"},
        {"no tag here", "", "no tag here"},
        // An unterminated block stays in the rest; the ones before it are extracted.
        {"#ifdef VERTEX\n1\n#endif\nM\n#ifdef VERTEX\n2\n", "\n1\n", "M\n#ifdef VERTEX\n2\n"},
        {"#ifdef VERTEX\n1\n#endif\nM\n#ifdef VERTEX\n2\n#endif\nZ", "\n1\n\n2\n", "M\nZ"},
        // The closing tag ends the source: nothing after it to remove.
        {"P\n#ifdef VERTEX\nQ\n#endif", "\nQ\n", "P\n"},
        {"#ifdef FRAGMENT\nF\n#endif\n", "", "#ifdef FRAGMENT\nF\n#endif\n"},
    };
    for (const Case& c : cases)
    {
        EngineString rest;
        EngineString result = ExtractIfdefBlock("VERTEX", c.source, &rest);
        EXPECT_STREQ(result.c_str(), c.result) << c.source;
        EXPECT_STREQ(rest.c_str(), c.rest) << c.source;
        EXPECT_STREQ(ExtractIfdefBlock("VERTEX", c.source, nullptr).c_str(), c.result);
    }
}

TEST(ShaderSourceText, UnterminatedBlockStaysInTheRest)
{
    EngineString rest;
    EngineString result = ExtractIfdefBlock("VERTEX", "#ifdef VERTEX\nU\n", &rest);
    EXPECT_STREQ(result.c_str(), "");
    EXPECT_STREQ(rest.c_str(), "#ifdef VERTEX\nU\n");
}

TEST(ShaderSourceText, IsArrayParameterName)
{
    bool zero = false;
    EXPECT_TRUE(IsArrayParameterName("a[0]", 4, 1, &zero));
    EXPECT_TRUE(zero);
    EXPECT_FALSE(IsArrayParameterName("a", 1, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_TRUE(IsArrayParameterName("a", 1, 2));
    EXPECT_FALSE(IsArrayParameterName("[0]", 3, 1));
    EXPECT_FALSE(IsArrayParameterName("a[1]", 4, 1));
}
