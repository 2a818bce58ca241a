// The add operations of sub-programs and property lists, and copies of whole records.

#include "Runtime/Shaders/Serialized/SerializedShader.h"
#include "Runtime/Shaders/Tests/SerializedShaderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using SerializedRecordTest = shadertest::ShaderModuleTest;

SerializedPropertyAttributes Attributes(std::initializer_list<const char*> names)
{
    SerializedPropertyAttributes attributes;
    for (const char* name : names)
        attributes.emplace_back(name);
    return attributes;
}
} // namespace

TEST_F(SerializedRecordTest, VectorAndMatrixParametersGoToTheLastConstantBuffer)
{
    SerializedSubProgram sub;
    sub.AddVectorParam("_Global", 0, 1, 0, 4);
    sub.AddMatrixParam("_GlobalMatrix", 16, 1, 0, 4);
    sub.AddConstantBuffer("First", 64);
    sub.AddConstantBuffer("Second", 128);
    sub.AddMatrixParam("_Matrix", 0, 2, 0, 3);
    sub.AddVectorParam("_Color", 32, 0, 0, 4);
    sub.AddTextureParam("_MainTex", 0, 1, 2);
    sub.AddUAVParam("_Out", 1, 5);
    sub.AddBufferParam("_Data", 2);
    sub.AddConstantBufferBinding("Second", 3);
    sub.AddSampler(0x44, 7);

    ASSERT_EQ(sub.m_VectorParams.size(), 1u);
    EXPECT_EQ(sub.m_VectorParams[0].m_Name, EngineString("_Global"));
    ASSERT_EQ(sub.m_MatrixParams.size(), 1u);
    ASSERT_EQ(sub.m_ConstantBuffers.size(), 2u);
    EXPECT_TRUE(sub.m_ConstantBuffers[0].m_VectorParams.empty());
    EXPECT_TRUE(sub.m_ConstantBuffers[0].m_MatrixParams.empty());
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_Size, 64);
    const ConstantBuffer& second = sub.m_ConstantBuffers[1];
    ASSERT_EQ(second.m_MatrixParams.size(), 1u);
    EXPECT_EQ(second.m_MatrixParams[0].m_Name, EngineString("_Matrix"));
    EXPECT_EQ(second.m_MatrixParams[0].m_ArraySize, 2);
    EXPECT_EQ(second.m_MatrixParams[0].m_RowCount, 3);
    ASSERT_EQ(second.m_VectorParams.size(), 1u);
    EXPECT_EQ(second.m_VectorParams[0].m_Index, 32);
    EXPECT_EQ(sub.m_TextureParams[0].m_SamplerIndex, 1);
    EXPECT_EQ(sub.m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(sub.m_UAVParams[0].m_OriginalIndex, 5);
    EXPECT_EQ(sub.m_BufferParams[0].m_Index, 2);
    EXPECT_EQ(sub.m_ConstantBufferBindings[0].m_Index, 3);
    EXPECT_EQ(sub.m_Samplers[0].sampler, 0x44u);
    EXPECT_EQ(sub.m_Samplers[0].bindPoint, 7);

    // No record has a name-table index until a pass is written.
    for (int32_t index : {sub.m_VectorParams[0].m_NameIndex, sub.m_MatrixParams[0].m_NameIndex, second.m_NameIndex,
                          second.m_MatrixParams[0].m_NameIndex, second.m_VectorParams[0].m_NameIndex,
                          sub.m_TextureParams[0].m_NameIndex, sub.m_UAVParams[0].m_NameIndex,
                          sub.m_BufferParams[0].m_NameIndex, sub.m_ConstantBufferBindings[0].m_NameIndex})
        EXPECT_EQ(index, -1);
}

TEST_F(SerializedRecordTest, SetKeywordsReplacesTheSet)
{
    SerializedSubProgram sub;
    sub.m_KeywordIndices.push_back(4);
    ShaderKeywordNames names;
    names.emplace_back("FOG_LINEAR");
    names.emplace_back("MY_KEYWORD");
    sub.SetKeywords(names);
    EXPECT_TRUE(sub.m_KeywordIndices.empty());
    EXPECT_TRUE(sub.keywordSet.IsEnabled(kShaderKeywordFogLinear));
    EXPECT_TRUE(sub.keywordSet.IsEnabled(GetOrCreateShaderKeyword("MY_KEYWORD")));
    EXPECT_EQ(sub.keywordSet.CountEnabled(), 2);

    sub.SetKeywords(ShaderKeywordNames());
    EXPECT_TRUE(sub.keywordSet.IsEmpty());
    EXPECT_TRUE(sub.m_KeywordIndices.empty());
    EXPECT_EQ(sub.m_KeywordIndices.capacity(), 0u);
}

TEST_F(SerializedRecordTest, AttributesNamingFlagsSetThemIgnoringCase)
{
    struct Case
    {
        std::initializer_list<const char*> attributes;
        uint32_t flags;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {{"hdr", "Foo", "SRGB"}, 48, {"Foo"}},
        {{"Normal", "NORMAL"}, 8, {}},
        {{}, 0, {}},
        {{"HideInInspector", "perrendererdata", "NoScaleOffset", "gamma"}, 1 | 2 | 4 | 32, {}},
        {{"HDRx", "Toggle"}, 0, {"HDRx", "Toggle"}},
    };
    for (const Case& c : cases)
    {
        SerializedProperties properties;
        properties.AddColorProperty("_Color", "Colour", Attributes(c.attributes), 1, 0.5f, 0.25f, 1);
        const SerializedProperty& property = properties.m_Props.back();
        EXPECT_EQ(property.m_Flags, c.flags);
        ASSERT_EQ(property.m_Attributes.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(property.m_Attributes[i], EngineString(c.kept[i]));
    }
}

TEST_F(SerializedRecordTest, EachAddStoresItsDefault)
{
    SerializedProperties properties;
    SerializedPropertyAttributes none;
    properties.AddColorProperty("_Color", "c", none, 1, 2, 3, 4);
    properties.AddVectorProperty("_Vector", "v", none, 5, 6, 7, 8);
    properties.AddFloatProperty("_Float", "f", none, 0.5f);
    properties.AddRangeProperty("_Range", "r", none, 0.25f, -1, 2);
    SerializedTextureProperty texture;
    texture.m_DefaultName = "white";
    texture.m_TexDim = 2;
    properties.AddTextureProperty("_MainTex", "t", none, texture);

    struct Expected
    {
        int32_t type;
        float values[4];
        const char* textureName;
        int32_t dimension;
    };
    const Expected expected[] = {
        {0, {1, 2, 3, 4}, "", 1},      {1, {5, 6, 7, 8}, "", 1},      {2, {0.5f, 0, 0, 0}, "", 1},
        {3, {0.25f, -1, 2, 0}, "", 1}, {4, {0, 0, 0, 0}, "white", 2},
    };
    ASSERT_EQ(properties.m_Props.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const SerializedProperty& property = properties.m_Props[i];
        SCOPED_TRACE(property.m_Name.c_str());
        EXPECT_EQ(property.m_Type, expected[i].type);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(property.m_DefValue[k], expected[i].values[k]);
        EXPECT_EQ(property.m_DefTexture.m_DefaultName, EngineString(expected[i].textureName));
        EXPECT_EQ(property.m_DefTexture.m_TexDim, expected[i].dimension);
        EXPECT_EQ(property.m_Flags, 0u);
        EXPECT_TRUE(property.m_Attributes.empty());
    }
    EXPECT_EQ(properties.m_Props[2].m_Description, EngineString("f"));
}

TEST_F(SerializedRecordTest, CopiesAreDeep)
{
    SerializedShader shader;
    shader.m_Name = "Copied";
    SerializedPass& pass = shader.m_SubShaders.emplace_back().m_Passes.emplace_back();
    pass.m_ProgramMask = 1u << kProgramSlotVertex;
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.emplace_back().AddVectorParam("_A", 0, 0, 0, 4);
    pass.m_Tags.tags[GetOrCreateShaderTagId("LightMode")] = GetOrCreateShaderTagId("ForwardBase");

    SerializedShader copy = shader;
    EXPECT_TRUE(copy == shader);
    copy.m_SubShaders[0].m_Passes[0].m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_VectorParams[0].m_Name = "_B";
    copy.m_SubShaders[0].m_Passes[0].m_Tags.tags.clear();
    EXPECT_EQ(pass.m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_VectorParams[0].m_Name, EngineString("_A"));
    EXPECT_EQ(pass.m_Tags.tags.size(), 1u);
    shader = copy;
    EXPECT_TRUE(shader == copy);
}
