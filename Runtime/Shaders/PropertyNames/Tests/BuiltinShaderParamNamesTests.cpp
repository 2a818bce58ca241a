#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class BuiltinNamesTest : public testing::Test
{
protected:
    void SetUp() override { BuildBuiltinShaderParamNames(); }
    void TearDown() override { DestroyBuiltinShaderParamNames(); }
};

using Finder = bool (*)(const char*, int32_t*);
} // namespace

TEST_F(BuiltinNamesTest, CanonicalNamesAliasesAndArrayBasesResolveInTheirOwnSpace)
{
    struct Case
    {
        Finder find;
        const char* name;
        bool found;
        int32_t index;
    };
    const Case cases[] = {
        {&FindBuiltinVector, "velto_LightColor3", true, 3},
        {&FindBuiltinVector, "glstate_light3_diffuse", true, 3},
        {&FindBuiltinVector, "velto_LightColor", true, 0},
        {&FindBuiltinVector, "glstate_light2_spotDirection", true, 18},
        {&FindBuiltinVector, "velto_CameraWorldClipPlanes", true, 87},
        {&FindBuiltinVector, "_Time", true, 73},
        {&FindBuiltinVector, "_time", false, -7},
        {&FindBuiltinVector, "white", false, -7},
        {&FindBuiltinMatrix, "_World2Shadow2", true, 8},
        {&FindBuiltinMatrix, "velto_World2Shadow2", true, 8},
        {&FindBuiltinMatrix, "velto_WorldToShadow", true, 6},
        {&FindBuiltinMatrix, "velto_MatrixV", true, 1},
        {&FindBuiltinMatrix, "_LightMatrix0", true, 15},
        {&FindBuiltinPerDrawMatrix, "_Object2World", true, 0},
        {&FindBuiltinPerDrawMatrix, "velto_MatrixVP", true, 5},
        {&FindBuiltinPerDrawMatrix, "velto_MatrixV", true, 2},
        {&FindBuiltinPerDrawMatrix, "velto_WorldToCamera", false, -7},
        {&FindBuiltinTexture, "white", true, 0},
        {&FindBuiltinTexture, "velto_ProbeVolumeSH", true, 22},
        {&FindBuiltinTexture, "", false, -7},
        {&FindBuiltinVectorParam, "_WorldSpaceCameraPos", true, 36},
    };
    for (const Case& c : cases)
    {
        int32_t index = -7;
        EXPECT_EQ(c.find(c.name, &index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(c.find(c.name, nullptr), c.found) << c.name;
    }
}

TEST_F(BuiltinNamesTest, TheLookupArraysHoldEveryNameAndTheArraySizesSitAtTheFirstElement)
{
    EXPECT_EQ(GetBuiltinLookupEntryCount(BuiltinParamSpace::PerDrawMatrix), 8u);
    EXPECT_EQ(GetBuiltinLookupEntryCount(BuiltinParamSpace::Vector), 136u);
    EXPECT_EQ(GetBuiltinLookupEntryCount(BuiltinParamSpace::Matrix), 37u);
    EXPECT_EQ(GetBuiltinLookupEntryCount(BuiltinParamSpace::Texture), 23u);

    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinVectorArraySize(47), 4);
    EXPECT_EQ(GetBuiltinVectorArraySize(55), 4);
    EXPECT_EQ(GetBuiltinVectorArraySize(87), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(112), 1);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);

    // Every canonical name finds its own index back.
    for (uint32_t i = 0; i < kBuiltinVectorCount; ++i)
    {
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinVector(GetBuiltinVectorName(i), &index)) << i;
        EXPECT_EQ(index, int32_t(i));
    }
    for (uint32_t i = 0; i < kBuiltinMatrixCount; ++i)
    {
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinMatrix(GetBuiltinMatrixName(i), &index)) << i;
        EXPECT_EQ(index, int32_t(i));
    }
    for (uint32_t i = 0; i < kBuiltinTextureCount; ++i)
    {
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinTexture(GetBuiltinTextureName(i), &index)) << i;
        EXPECT_EQ(index, int32_t(i));
    }
}

TEST_F(BuiltinNamesTest, NamesByIndexStopAtEachSpaceCount)
{
    EXPECT_STREQ(GetBuiltinVectorName(112), "velto_LightIndicesOffsetAndCount");
    EXPECT_STREQ(GetBuiltinVectorName(113), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixName(18), "velto_ProbeVolumeWorldToObject");
    EXPECT_STREQ(GetBuiltinMatrixName(19), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(23), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(0xFFFFFFFFu), "<noninit>");
}

TEST_F(BuiltinNamesTest, BuildingTwiceKeepsTheFirstTables)
{
    ASSERT_TRUE(AreBuiltinShaderParamNamesBuilt());
    BuildBuiltinShaderParamNames();
    EXPECT_EQ(GetBuiltinLookupEntryCount(BuiltinParamSpace::Vector), 136u);
    DestroyBuiltinShaderParamNames();
    EXPECT_FALSE(AreBuiltinShaderParamNamesBuilt());
}
