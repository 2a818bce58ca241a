#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"

#include "Runtime/Graphics/Image/ColorSpaceConversion.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using shadertest::SetColorSpaceForTests;
using shadertest::TextureDouble;
using shadertest::TextureQueriesDouble;

class PropertyTableTest : public shadertest::ShaderModuleTest
{
protected:
    ShaderPropertyTable table{kLabelShader};

    int32_t VectorIndex(const char* name) const { return table.FindProperty(Id(name), kShaderPropertyVector); }
    Vector4f VectorOf(const char* name) const
    {
        int32_t index = VectorIndex(name);
        return index >= 0 ? table.GetStoredVector(index) : Vector4f(-99.0f, -99.0f, -99.0f, -99.0f);
    }
    float FloatOf(const char* name) const
    {
        return table.GetStoredFloat(table.FindProperty(Id(name), kShaderPropertyFloat));
    }
};

void ExpectVector(const Vector4f& actual, const Vector4f& expected, float tolerance = 0.0f)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

float Srgb(float v)
{
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}
} // namespace

TEST_F(PropertyTableTest, AnEmptyTableHashesToZeroAndFlattensToThirtyTwoBytes)
{
    table.ComputeHashes();
    EXPECT_EQ(table.GetValueHash(), 0u);
    EXPECT_EQ(table.GetLayoutHash(), 0u);
    EXPECT_FALSE(table.HasProperty(0));
    EXPECT_FALSE(table.HasProperty(-1));
    EXPECT_EQ(table.GetFlatSize(), 32u);
    EXPECT_EQ(table.RefCount(), 1);
    EXPECT_EQ(table.GetTableKind(), 0);
}

TEST_F(PropertyTableTest, OneFloatHashesAsTheReferenceXXH32Does)
{
    // XXH32 of the name 5 (seed 0x8F37154B), of the descriptor 0x00100000 (that seed), of 1.0f (that seed).
    table.SetFloat(5, 1.0f);
    table.ComputeHashes();
    EXPECT_EQ(table.GetFlatSize(), 44u);
    EXPECT_EQ(table.GetDescriptor(0), 0x00100000u);
    EXPECT_EQ(table.GetLayoutHash(), 0xab08896cu);
    EXPECT_EQ(table.GetValueHash(), 0x933a8bcbu);
    EXPECT_TRUE(table.HasProperty(5));

    // The value hash follows the values, the layout hash only names and descriptors.
    ShaderPropertyTable other(kLabelShader);
    other.SetFloat(5, 2.0f);
    other.ComputeHashes();
    EXPECT_EQ(other.GetLayoutHash(), table.GetLayoutHash());
    EXPECT_NE(other.GetValueHash(), table.GetValueHash());
}

TEST_F(PropertyTableTest, AFloatEndsItsSectionAndLaterSectionsMoveUpWithTheirOffsetsKept)
{
    table.SetVector(Id("_A"), Vector4f(1, 2, 3, 4));
    table.SetVector(Id("_B"), Vector4f(5, 6, 7, 8));
    table.SetMatrix(Id("_M"), Matrix4x4f::identity);
    ASSERT_EQ(VectorIndex("_A"), 0);
    ASSERT_EQ(VectorIndex("_B"), 1);

    table.SetFloat(Id("_F"), 0.25f);
    table.SetFloat(Id("_G"), 0.5f);
    EXPECT_EQ(table.FindProperty(Id("_F"), kShaderPropertyFloat), 0);
    EXPECT_EQ(table.FindProperty(Id("_G"), kShaderPropertyFloat), 1);
    EXPECT_EQ(VectorIndex("_A"), 2);
    EXPECT_EQ(VectorIndex("_B"), 3);
    EXPECT_EQ(table.FindProperty(Id("_M"), kShaderPropertyMatrix), 4);
    EXPECT_EQ(table.GetSectionBegin(kShaderPropertyVector), 2);
    EXPECT_EQ(table.GetSectionEnd(kShaderPropertyBuffer), 5);
    // Offsets: values are appended whatever the section.
    EXPECT_EQ(table.GetValueOffset(2), 0u);
    EXPECT_EQ(table.GetValueOffset(3), 16u);
    EXPECT_EQ(table.GetValueOffset(4), 32u);
    EXPECT_EQ(table.GetValueOffset(0), 96u);
    ExpectVector(VectorOf("_B"), Vector4f(5, 6, 7, 8));
    // A name is found per section only.
    EXPECT_EQ(table.FindProperty(Id("_A"), kShaderPropertyFloat), -1);

    // Setting an existing name writes in place; the append flag adds a second entry.
    table.SetFloat(Id("_F"), 2.0f);
    EXPECT_EQ(table.GetPropertyCount(), 5);
    table.SetFloat(Id("_F"), 3.0f, kShaderPropertyFlagAppend);
    EXPECT_EQ(table.GetPropertyCount(), 6);
    EXPECT_EQ(FloatOf("_F"), 2.0f); // the first equal id wins
}

TEST_F(PropertyTableTest, GammaFlaggedValuesAreStoredLinearInLinearSpace)
{
    SetColorSpaceForTests(kLinearColorSpace);
    table.SetFloat(Id("_Gloss"), 0.5f, kShaderPropertyFlagGamma);
    int32_t gloss = table.FindProperty(Id("_Gloss"), kShaderPropertyFloat);
    EXPECT_NEAR(table.GetStoredFloat(gloss), 0.2140411f, 1e-6f);
    EXPECT_NEAR(table.GetFloat(gloss), 0.5f, 1e-6f);
    EXPECT_NE(table.GetDescriptor(gloss) & kShaderPropertyGammaBit, 0u);

    // The flag stays: a later plain set still converts.
    table.SetFloat(Id("_Gloss"), 0.5f);
    EXPECT_NEAR(table.GetStoredFloat(gloss), 0.2140411f, 1e-6f);
    struct Case
    {
        float given;
        float stored;
    };
    const Case cases[] = {{1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}, {0.04f, 0.04f / 12.92f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        table.SetFloat(Id("_Gloss"), c.given);
        EXPECT_EQ(table.GetStoredFloat(gloss), c.stored) << c.given;
    }

    table.SetVector(Id("_Color"), Vector4f(0.5f, 1.0f, 0.25f, 0.5f), kShaderPropertyFlagGamma);
    ExpectVector(VectorOf("_Color"), Vector4f(Srgb(0.5f), 1.0f, Srgb(0.25f), 0.5f), 1e-6f);
    ExpectVector(table.GetColor(VectorIndex("_Color")), Vector4f(0.5f, 1.0f, 0.25f, 0.5f), 1e-6f);

    // One component: only it converts (alpha never does); a new vector takes the converted default.
    table.SetVectorComponent(Id("_Color"), 0, 0.25f, Vector4f(0, 0, 0, 0));
    EXPECT_NEAR(VectorOf("_Color").x, Srgb(0.25f), 1e-6f);
    table.SetVectorComponent(Id("_Color"), 3, 0.75f, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(VectorOf("_Color").w, 0.75f);
    table.SetVectorComponent(Id("_Tint"), 1, 0.5f, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyFlagGamma);
    ExpectVector(VectorOf("_Tint"), Vector4f(Srgb(0.5f), Srgb(0.5f), Srgb(0.5f), 0.5f), 1e-6f);
    table.SetVectorComponent(Id("_Plain"), 2, 0.5f, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    ExpectVector(VectorOf("_Plain"), Vector4f(0.1f, 0.2f, 0.5f, 0.4f));
    table.SetVectorComponent(Id("_Plain"), 4, 9.0f, Vector4f(0, 0, 0, 0)); // no such component
    ExpectVector(VectorOf("_Plain"), Vector4f(0.1f, 0.2f, 0.5f, 0.4f));
}

TEST_F(PropertyTableTest, GammaSpaceAndNoSettingsConvertNothing)
{
    for (int32_t space : {int32_t(kGammaColorSpace), int32_t(kUninitializedColorSpace)})
    {
        SetColorSpaceForTests(space);
        table.Clear(true);
        table.SetFloat(Id("_Gloss"), 0.5f, kShaderPropertyFlagGamma);
        table.SetVector(Id("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyFlagGamma);
        EXPECT_EQ(FloatOf("_Gloss"), 0.5f) << space;
        EXPECT_EQ(table.GetFloat(0), 0.5f) << space;
        ExpectVector(VectorOf("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        ExpectVector(table.GetColor(VectorIndex("_Color")), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    }
}

TEST_F(PropertyTableTest, ArraysAreCappedAndNeverResized)
{
    CoreLogCapture capture;
    std::vector<float> data(2000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = float(i + 1);
    int32_t big = table.SetArrayProperty(Id("_Big"), kShaderPropertyFloat, data.data(), 2000);
    ASSERT_GE(big, 0);
    EXPECT_TRUE(capture.Contains("Property (_Big) exceeds maximum allowed array size (2000). Cap to (1023)."));
    EXPECT_EQ(table.GetArraySize(big), 1023);
    EXPECT_EQ(table.GetValueByteCount(), 1023u * 4);
    EXPECT_EQ(static_cast<const float*>(table.GetValuePointer(big))[1022], 1023.0f);

    std::vector<Vector4f> ten(10, Vector4f(1, 1, 1, 1));
    int32_t small = table.SetArrayProperty(Id("_Small"), kShaderPropertyVector, ten.data(), 10);
    std::vector<Vector4f> many(1023, Vector4f(2, 2, 2, 2));
    capture.Clear();
    EXPECT_EQ(table.SetArrayProperty(Id("_Small"), kShaderPropertyVector, many.data(), 1023), small);
    EXPECT_TRUE(capture.Contains("Property (_Small) exceeds previous array size (1023 vs 10). Cap to previous size."));
    EXPECT_EQ(table.GetArraySize(small), 10);
    const auto* vectors = static_cast<const Vector4f*>(table.GetValuePointer(small));
    ExpectVector(vectors[9], Vector4f(2, 2, 2, 2));
    // The bytes after the array are the next property's (none): nothing was written past it.
    EXPECT_EQ(table.GetValueByteCount(), 1023u * 4 + 160);

    // A shorter array overwrites its first elements only; no data writes zeros.
    Vector4f three(3, 3, 3, 3);
    table.SetArrayProperty(Id("_Small"), kShaderPropertyVector, &three, 1);
    ExpectVector(vectors[0], three);
    ExpectVector(vectors[1], Vector4f(2, 2, 2, 2));
    int32_t zeros = table.SetArrayProperty(Id("_Zeros"), kShaderPropertyMatrix, nullptr, 2);
    const auto* matrix = static_cast<const float*>(table.GetValuePointer(zeros));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(matrix[i], 0.0f);

    // Counts below one set nothing (script setters pass theirs on unchecked).
    uint32_t bytes = table.GetValueByteCount();
    int32_t count = table.GetPropertyCount();
    EXPECT_EQ(table.SetArrayProperty(Id("_None"), kShaderPropertyFloat, data.data(), 0), -1);
    EXPECT_EQ(table.SetArrayProperty(Id("_None"), kShaderPropertyFloat, data.data(), -5), -1);
    EXPECT_EQ(table.SetArrayProperty(Id("_Small"), kShaderPropertyVector, data.data(), -1), -1);
    EXPECT_EQ(table.GetValueByteCount(), bytes);
    EXPECT_EQ(table.GetPropertyCount(), count);

    // Ensure adds once, whatever the size asked later.
    int32_t ensured = table.EnsureArrayProperty(Id("_Ensured"), kShaderPropertyBuffer, 4);
    EXPECT_EQ(table.GetArraySize(ensured), 4);
    EXPECT_EQ(table.EnsureArrayProperty(Id("_Ensured"), kShaderPropertyBuffer, 40), ensured);
    EXPECT_EQ(table.GetArraySize(ensured), 4);
    EXPECT_EQ(table.EnsureArrayProperty(Id("_Ensured2"), kShaderPropertyBuffer, 0), -1);
}

TEST_F(PropertyTableTest, ATableRefusesValuesPastOneMebibyte)
{
    CoreLogCapture capture;
    // 16 arrays of 1023 matrices: 1,047,552 bytes; a 17th would end past 1 MiB.
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(table.SetArrayProperty(Id(("_M" + std::to_string(i)).c_str()), kShaderPropertyMatrix, nullptr, 1023),
                  0);
    uint32_t bytes = table.GetValueByteCount();
    int32_t count = table.GetPropertyCount();
    EXPECT_EQ(table.SetArrayProperty(Id("_Over"), kShaderPropertyMatrix, nullptr, 1023), -1);
    EXPECT_TRUE(capture.Contains("Property (_Over) does not fit in its shader property table"));
    EXPECT_EQ(table.GetValueByteCount(), bytes);
    EXPECT_EQ(table.GetPropertyCount(), count);

    // What still fits is added; then the setters give nothing.
    int32_t matrices = int32_t(kShaderPropertyMaxValueBytes - bytes) / 64;
    ASSERT_GE(table.SetArrayProperty(Id("_Rest"), kShaderPropertyMatrix, nullptr, matrices), 0);
    uint32_t left = kShaderPropertyMaxValueBytes - table.GetValueByteCount();
    for (uint32_t i = 0; i < left / 4; ++i)
        table.SetFloat(Id(("_F" + std::to_string(i)).c_str()), 1.0f);
    EXPECT_EQ(table.GetValueByteCount(), kShaderPropertyMaxValueBytes);
    EXPECT_EQ(table.SetMatrix(Id("_Late"), Matrix4x4f::identity), nullptr);
    EXPECT_EQ(table.SetBuffer(Id("_Late"), 3), nullptr);
    count = table.GetPropertyCount();
    table.SetFloat(Id("_Late"), 1.0f);
    table.SetTexture(TexturePropertyNames(Id("_LateTex")), nullptr);
    EXPECT_EQ(table.GetPropertyCount(), count);
    EXPECT_EQ(table.GetValueByteCount(), kShaderPropertyMaxValueBytes);
}

TEST_F(PropertyTableTest, AFirstTextureMakesItsEntryAndThreeCompanions)
{
    TextureQueriesDouble queries;
    SetColorSpaceForTests(kLinearColorSpace);
    TextureDouble texture;
    texture.id = 41;
    texture.bindingId = 42;
    texture.vrUsage = 2;
    texture.usageMode = 2;
    texture.colorSpace = 1;
    table.SetVector(Id("_Existing"), Vector4f(1, 2, 3, 4));
    table.SetTexture(TexturePropertyNames(Id("_MainTex")), texture.AsTexture());

    int32_t index = table.FindProperty(Id("_MainTex"), kShaderPropertyTexture);
    ASSERT_GE(index, 0);
    const TexturePropertyValue& value = table.GetTextureValue(index);
    EXPECT_EQ(value.textureID, 41);
    EXPECT_EQ(value.dimension, kTexDim2D);
    EXPECT_EQ(value.expectedDimension, kTexDimAny);
    EXPECT_EQ(value.vrUsage, 2);
    EXPECT_EQ(value.defaultTextureName, -1);
    EXPECT_EQ(value.scaleOffsetIndex, VectorIndex("_MainTex_ST") - table.GetSectionBegin(kShaderPropertyVector));
    for (const char* companion : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
    {
        ASSERT_GE(VectorIndex(companion), 0) << companion;
        EXPECT_NE(table.GetDescriptor(VectorIndex(companion)) & kShaderPropertyCompanionBit, 0u) << companion;
    }
    EXPECT_EQ(table.GetDescriptor(VectorIndex("_Existing")) & kShaderPropertyCompanionBit, 0u);
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(1, 1, 0, 0));
    ExpectVector(VectorOf("_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    ExpectVector(VectorOf("_MainTex_HDR"), GetTextureDecodeValues(2, true));

    // Bound mode takes the binding id and the data size; the texture's colour space 0 decodes as gamma.
    texture.colorSpace = 0;
    table.SetTextureBoundWithScaleOffset(TexturePropertyNames(Id("_MainTex")), texture.AsTexture(), Vector2f(2, 2),
                                         Vector2f(0.5f, 0));
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_MainTex"), kShaderPropertyTexture)).textureID, 42);
    ExpectVector(VectorOf("_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 60, 30));
    ExpectVector(VectorOf("_MainTex_HDR"), GetTextureDecodeValues(2, false));
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(2, 2, 0.5f, 0));
    EXPECT_EQ(table.GetPropertyCount(), 5); // nothing made twice

    // No texture: id, dimension and VR usage cleared, the size companion back to ones.
    table.SetTexture(TexturePropertyNames(Id("_MainTex")), nullptr);
    const TexturePropertyValue& cleared =
        table.GetTextureValue(table.FindProperty(Id("_MainTex"), kShaderPropertyTexture));
    EXPECT_EQ(cleared.textureID, 0);
    EXPECT_EQ(cleared.dimension, 0);
    EXPECT_EQ(cleared.vrUsage, 0);
    ExpectVector(VectorOf("_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    ExpectVector(VectorOf("_MainTex_HDR"), GetTextureDecodeValues(0, false));
}

TEST_F(PropertyTableTest, CompanionNamesGivenAreUsedAndOthersDerived)
{
    TextureQueriesDouble queries;
    TexturePropertyNames names(Id("_Detail"));
    names.scaleOffsetName = Id("_DetailScale");
    table.SetTextureScaleAndOffset(names, Vector2f(3, 3), Vector2f(1, 1));
    ExpectVector(VectorOf("_DetailScale"), Vector4f(3, 3, 1, 1));
    EXPECT_EQ(VectorIndex("_Detail_ST"), -1);
    EXPECT_GE(VectorIndex("_Detail_TexelSize"), 0);
    // Once made, a companion is found through the entry whatever names later calls pass.
    table.SetTextureScaleOffsetComponent(TexturePropertyNames(Id("_Detail")), 2, 5.0f);
    ExpectVector(VectorOf("_DetailScale"), Vector4f(3, 3, 5, 1));
}

TEST_F(PropertyTableTest, ScaleAndOffsetSnapToTheIdentityWithinAMillionth)
{
    TexturePropertyNames names(Id("_MainTex"));
    table.SetTextureScaleAndOffset(names, Vector2f(1.0000005f, 1.0f), Vector2f(0.0000001f, 0.0f));
    Vector4f st = VectorOf("_MainTex_ST");
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.y, 1.0f);
    EXPECT_EQ(st.z, 0.0f);
    EXPECT_EQ(st.w, 0.0f);
    // Each pair snaps on its own, and only when both of its values are close.
    table.SetTextureScaleAndOffset(names, Vector2f(1.0000005f, 1.5f), Vector2f(0.0000001f, 0.0000001f));
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(1.0000005f, 1.5f, 0, 0));
    table.SetTextureScaleOffsetComponent(names, 1, 1.0f);
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(1, 1, 0, 0));
    table.SetTextureScaleOffsetComponent(names, 7, 3.0f); // no such component
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(1, 1, 0, 0));
}

TEST_F(PropertyTableTest, AWrongDimensionIsReportedAndStaysAssigned)
{
    TextureQueriesDouble queries;
    CoreLogCapture capture;
    TexturePropertyNames names(Id("_Flat"));
    ASSERT_GE(table.AddTextureFromShaderProperty(names, "white", kTexDim2D), 0);
    const TexturePropertyValue& declared =
        table.GetTextureValue(table.FindProperty(Id("_Flat"), kShaderPropertyTexture));
    EXPECT_EQ(declared.expectedDimension, kTexDim2D);
    EXPECT_EQ(declared.defaultTextureName, Id("white"));

    TextureDouble cube;
    cube.id = 7;
    cube.dimension = kTexDimCube;
    table.SetTexture(names, cube.AsTexture());
    EXPECT_TRUE(
        capture.Contains("Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match"));
    const TexturePropertyValue& value = table.GetTextureValue(table.FindProperty(Id("_Flat"), kShaderPropertyTexture));
    EXPECT_EQ(value.textureID, 7);
    EXPECT_EQ(value.dimension, kTexDimCube);

    // By id, checked (always 2D) and from a binding record follow the same check.
    capture.Clear();
    table.SetTextureById(Id("_Flat"), 8, kTexDim3D, 0);
    EXPECT_TRUE(capture.Contains("Error assigning 3D texture to 2D texture property '_Flat'"));
    capture.Clear();
    table.SetTextureChecked(names, 9, 16, 8, 1.0f / 16, 1.0f / 8);
    table.SetTextureById(Id("_Flat"), 0, 0, 0); // nothing assigned: nothing to check
    EXPECT_EQ(capture.Count("Error assigning"), 0u);
}

TEST_F(PropertyTableTest, TexturesByIdCheckedAndFromBindingsSetOnlyTheirWords)
{
    TexturePropertyNames names(Id("_Id"));
    table.SetTextureById(Id("_Id"), 11, kTexDim3D, 3);
    EXPECT_EQ(table.GetPropertyCount(), 1); // no companions
    const TexturePropertyValue& byId = table.GetTextureValue(0);
    EXPECT_EQ(byId.textureID, 11);
    EXPECT_EQ(byId.dimension, kTexDim3D);
    EXPECT_EQ(byId.vrUsage, 3);
    EXPECT_EQ(byId.scaleOffsetIndex, -1);

    TexturePropertyNames checked(Id("_Checked"));
    table.SetTextureChecked(checked, 12, 16, 8, 0.0625f, 0.125f);
    int32_t index = table.FindProperty(Id("_Checked"), kShaderPropertyTexture);
    EXPECT_EQ(table.GetTextureValue(index).textureID, 12);
    EXPECT_EQ(table.GetTextureValue(index).dimension, kTexDim2D);
    ExpectVector(VectorOf("_Checked_TexelSize"), Vector4f(0.0625f, 0.125f, 16, 8));
    ExpectVector(VectorOf("_Checked_HDR"), GetTextureDecodeValues(0, false));
    table.SetTextureChecked(checked, 0, 16, 8, 0.0625f, 0.125f);
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_Checked"), kShaderPropertyTexture)).dimension, 0);
    ExpectVector(VectorOf("_Checked_TexelSize"), Vector4f(1, 1, 1, 1));

    TextureBindingInfo binding{13, kTexDimCube, 1, {0.5f, 0.25f, 2, 4}, {9, 8, 7, 6}};
    TexturePropertyNames bound(Id("_Bound"));
    table.SetTextureFromBinding(bound, &binding);
    index = table.FindProperty(Id("_Bound"), kShaderPropertyTexture);
    EXPECT_EQ(table.GetTextureValue(index).textureID, 13);
    EXPECT_EQ(table.GetTextureValue(index).dimension, kTexDimCube);
    EXPECT_EQ(table.GetTextureValue(index).vrUsage, 1);
    ExpectVector(VectorOf("_Bound_TexelSize"), Vector4f(0.5f, 0.25f, 2, 4));
    ExpectVector(VectorOf("_Bound_HDR"), Vector4f(9, 8, 7, 6));
    table.SetTextureFromBinding(bound, nullptr);
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_Bound"), kShaderPropertyTexture)).textureID, 0);

    // A whole value, companion indices and all; an index no vector has is made anew when next needed.
    TexturePropertyValue raw{14, kTexDim2D, kTexDimAny, 0, -1, 500, -1, -1};
    table.SetTextureValue(Id("_Raw"), raw);
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_Raw"), kShaderPropertyTexture)).scaleOffsetIndex, 500);
    table.SetTextureScaleAndOffset(TexturePropertyNames(Id("_Raw")), Vector2f(2, 2), Vector2f(0, 0));
    ExpectVector(VectorOf("_Raw_ST"), Vector4f(2, 2, 0, 0));
}

TEST_F(PropertyTableTest, MemorylessTexturesAreNoneExceptByName)
{
    TextureQueriesDouble queries;
    TextureDouble target;
    target.id = 21;
    target.memoryless = true;
    table.SetTexture(TexturePropertyNames(Id("_Target")), target.AsTexture());
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_Target"), kShaderPropertyTexture)).textureID, 0);
    table.SetTextureWithScaleOffset(TexturePropertyNames(Id("_Target")), target.AsTexture(), Vector2f(1, 1),
                                    Vector2f(0, 0));
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_Target"), kShaderPropertyTexture)).textureID, 0);
    table.SetTextureByName(Id("_ByName"), target.AsTexture());
    int32_t byName = table.FindProperty(Id("_ByName"), kShaderPropertyTexture);
    EXPECT_EQ(table.GetTextureValue(byName).textureID, 21);
    // By name makes no "_ST" (the size and decode vectors it writes are made on the way).
    EXPECT_EQ(VectorIndex("_ByName_ST"), -1);
    EXPECT_GE(VectorIndex("_ByName_TexelSize"), 0);
}

TEST_F(PropertyTableTest, WithoutTextureQueriesATextureCountsAsNone)
{
    TextureDouble texture;
    texture.id = 5;
    table.SetTexture(TexturePropertyNames(Id("_MainTex")), texture.AsTexture());
    EXPECT_EQ(table.GetTextureValue(table.FindProperty(Id("_MainTex"), kShaderPropertyTexture)).textureID, 0);
}

TEST_F(PropertyTableTest, CopiesKeepFlagsAndRelinkCompanions)
{
    TextureQueriesDouble queries;
    SetColorSpaceForTests(kLinearColorSpace);
    ShaderPropertyTable source(kLabelShader);
    TextureDouble texture;
    texture.id = 31;
    source.SetVector(Id("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1), kShaderPropertyFlagGamma);
    source.SetTexture(TexturePropertyNames(Id("_MainTex")), texture.AsTexture());
    source.SetTextureScaleAndOffset(TexturePropertyNames(Id("_MainTex")), Vector2f(4, 4), Vector2f(0, 0));

    // Into a table whose vector section is laid out differently.
    table.SetVector(Id("_Other"), Vector4f(9, 9, 9, 9));
    table.SetVector(Id("_Color"), Vector4f(0, 0, 0, 0), kShaderPropertyFlagGamma);
    table.CopyVectorFrom(source, source.FindProperty(Id("_Color"), kShaderPropertyVector));
    // The stored linear value is copied as it is, not converted a second time.
    ExpectVector(VectorOf("_Color"), source.GetStoredVector(source.FindProperty(Id("_Color"), kShaderPropertyVector)));
    table.CopyTextureFrom(source, Id("_MainTex"));
    const TexturePropertyValue& copied =
        table.GetTextureValue(table.FindProperty(Id("_MainTex"), kShaderPropertyTexture));
    EXPECT_EQ(copied.textureID, 31);
    int32_t vectors = table.GetSectionBegin(kShaderPropertyVector);
    EXPECT_EQ(table.GetName(vectors + copied.scaleOffsetIndex), Id("_MainTex_ST"));
    EXPECT_EQ(table.GetName(vectors + copied.texelSizeIndex), Id("_MainTex_TexelSize"));
    ExpectVector(VectorOf("_MainTex_ST"), Vector4f(4, 4, 0, 0));
    EXPECT_NE(table.GetDescriptor(VectorIndex("_MainTex_ST")) & kShaderPropertyCompanionBit, 0u);
    table.CopyTextureFrom(source, Id("_Missing")); // nothing to copy
    EXPECT_EQ(table.FindProperty(Id("_Missing"), kShaderPropertyTexture), -1);

    source.ComputeHashes();
    ShaderPropertyTable copy(kLabelMaterial, source);
    EXPECT_EQ(copy.GetValueHash(), source.GetValueHash());
    EXPECT_EQ(copy.GetLayoutHash(), source.GetLayoutHash());
    EXPECT_EQ(copy.GetMemoryLabel(), kLabelMaterial);
    copy.ComputeHashes();
    EXPECT_EQ(copy.GetValueHash(), source.GetValueHash());

    table.CopyFrom(source);
    EXPECT_EQ(table.GetMemoryLabel(), kLabelShader);
    EXPECT_EQ(table.GetPropertyCount(), source.GetPropertyCount());
    table.ComputeHashes();
    EXPECT_EQ(table.GetValueHash(), source.GetValueHash());
    table.Clear(false);
    EXPECT_EQ(table.GetPropertyCount(), 0);
    EXPECT_EQ(table.GetValueByteCount(), 0u);
}

// A copy's arrays share one block until they grow: writes in place, insertions into every section, a
// clear that keeps memory and a second copy over it all leave the source as it was.
TEST_F(PropertyTableTest, ACopyChangesApartFromItsSource)
{
    ShaderPropertyTable source(kLabelShader);
    source.SetFloat(Id("_F"), 1.0f);
    source.SetVector(Id("_V"), Vector4f(1, 2, 3, 4));
    source.SetMatrix(Id("_M"), Matrix4x4f::identity);
    source.ComputeHashes();
    const uint32_t sourceHash = source.GetValueHash();

    for (int round = 0; round < 2; ++round)
    {
        table.CopyFrom(source);
        table.SetFloat(Id("_F"), 2.0f);                   // in place
        table.SetVector(Id("_V2"), Vector4f(5, 6, 7, 8)); // grows names, descriptors and values
        table.SetFloat(Id("_F2"), 3.0f);                  // moves the vectors up
        EXPECT_EQ(table.GetPropertyCount(), 5);
        EXPECT_EQ(FloatOf("_F"), 2.0f);
        EXPECT_EQ(FloatOf("_F2"), 3.0f);
        ExpectVector(VectorOf("_V"), Vector4f(1, 2, 3, 4));
        ExpectVector(VectorOf("_V2"), Vector4f(5, 6, 7, 8));
        EXPECT_EQ(table.GetName(table.GetSectionBegin(kShaderPropertyMatrix)), Id("_M"));
        table.Clear(round == 0);
        table.SetFloat(Id("_G"), 4.0f);
        EXPECT_EQ(FloatOf("_G"), 4.0f);
    }
    EXPECT_EQ(source.GetPropertyCount(), 3);
    EXPECT_EQ(source.GetStoredFloat(source.FindProperty(Id("_F"), kShaderPropertyFloat)), 1.0f);
    source.ComputeHashes();
    EXPECT_EQ(source.GetValueHash(), sourceHash);

    ShaderPropertyTable emptyCopy(kLabelShader, ShaderPropertyTable(kLabelShader));
    EXPECT_EQ(emptyCopy.GetFlatSize(), 32u);
    emptyCopy.SetFloat(Id("_F"), 1.0f);
    EXPECT_EQ(emptyCopy.GetPropertyCount(), 1);
}

TEST_F(PropertyTableTest, LerpMovesFloatsAndVectorsTowardTheOtherTable)
{
    for (int32_t space : {int32_t(kLinearColorSpace), int32_t(kGammaColorSpace)})
    {
        SetColorSpaceForTests(space);
        ShaderPropertyTable a(kLabelShader);
        ShaderPropertyTable b(kLabelShader);
        a.SetFloat(Id("_F"), 2.0f);
        a.SetFloat(Id("_Alone"), 4.0f);
        a.SetVector(Id("_Color"), Vector4f(0.2f, 0.4f, 0.6f, 0.8f), kShaderPropertyFlagGamma);
        a.SetMatrix(Id("_M"), Matrix4x4f::identity);
        b.SetFloat(Id("_F"), 6.0f);
        b.SetVector(Id("_Color"), Vector4f(0.6f, 0.8f, 1.0f, 0.0f), kShaderPropertyFlagGamma);

        ShaderPropertyTable result(kLabelShader);
        result.Lerp(a, b, 0.0f);
        int32_t color = result.FindProperty(Id("_Color"), kShaderPropertyVector);
        EXPECT_EQ(result.GetStoredFloat(result.FindProperty(Id("_F"), kShaderPropertyFloat)), 2.0f);
        ExpectVector(result.GetColor(color), Vector4f(0.2f, 0.4f, 0.6f, 0.8f), 1e-5f);
        EXPECT_NE(result.GetDescriptor(color) & kShaderPropertyGammaBit, 0u);
        EXPECT_EQ(result.FindProperty(Id("_M"), kShaderPropertyMatrix), -1); // matrices are not interpolated

        ShaderPropertyTable half(kLabelShader);
        half.Lerp(a, b, 0.5f);
        EXPECT_EQ(half.GetStoredFloat(half.FindProperty(Id("_F"), kShaderPropertyFloat)), 4.0f);
        EXPECT_EQ(half.GetStoredFloat(half.FindProperty(Id("_Alone"), kShaderPropertyFloat)), 2.0f);
        // Colours mix in stored (linear) space.
        Vector4f storedA = a.GetStoredVector(a.FindProperty(Id("_Color"), kShaderPropertyVector));
        Vector4f storedB = b.GetStoredVector(b.FindProperty(Id("_Color"), kShaderPropertyVector));
        Vector4f stored = half.GetStoredVector(half.FindProperty(Id("_Color"), kShaderPropertyVector));
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(stored[c], (storedA[c] + storedB[c]) * 0.5f, 1e-5f) << space << " " << c;
    }
}

TEST_F(PropertyTableTest, AnAttachedFlatFormAnswersAsTheTableAndOwnsNothing)
{
    TextureQueriesDouble queries;
    TextureDouble texture;
    texture.id = 3;
    table.SetFloat(Id("_F"), 1.5f);
    table.SetVector(Id("_V"), Vector4f(1, 2, 3, 4));
    table.SetMatrix(Id("_M"), Matrix4x4f::identity);
    table.SetTexture(TexturePropertyNames(Id("_T")), texture.AsTexture());
    table.SetBuffer(Id("_B"), 77);
    table.ComputeHashes();

    std::vector<uint32_t> flat(table.GetFlatSize() / 4);
    ASSERT_EQ(table.GetFlatSize() % 4, 0u);
    table.WriteFlat(flat.data());
    EXPECT_EQ(flat[5], uint32_t(table.GetPropertyCount()));
    EXPECT_EQ(flat.back(), table.GetLayoutHash());

    {
        ShaderPropertyTable attached(kLabelTempAlloc);
        attached.SetFloat(Id("_Dropped"), 1.0f); // owned arrays are freed by the attach
        ASSERT_TRUE(attached.AttachFlat(flat.data(), uint32_t(flat.size() * 4)));
        EXPECT_EQ(attached.GetValueHash(), table.GetValueHash());
        EXPECT_EQ(attached.GetLayoutHash(), table.GetLayoutHash());
        EXPECT_EQ(attached.GetPropertyCount(), table.GetPropertyCount());
        for (int32_t type = 0; type < kShaderPropertyTypeCount; ++type)
            EXPECT_EQ(attached.GetSectionEnd(ShaderPropertyType(type)), table.GetSectionEnd(ShaderPropertyType(type)));
        for (int32_t i = 0; i < table.GetPropertyCount(); ++i)
        {
            EXPECT_EQ(attached.GetName(i), table.GetName(i));
            EXPECT_EQ(attached.GetDescriptor(i), table.GetDescriptor(i));
        }
        EXPECT_EQ(attached.GetStoredFloat(attached.FindProperty(Id("_F"), kShaderPropertyFloat)), 1.5f);
        int32_t v = attached.FindProperty(Id("_V"), kShaderPropertyVector);
        ExpectVector(attached.GetStoredVector(v), Vector4f(1, 2, 3, 4));
        int32_t m = attached.FindProperty(Id("_M"), kShaderPropertyMatrix);
        EXPECT_EQ(std::memcmp(attached.GetValuePointer(m), &Matrix4x4f::identity, 64), 0);
        EXPECT_EQ(attached.GetTextureValue(attached.FindProperty(Id("_T"), kShaderPropertyTexture)).textureID, 3);
        EXPECT_EQ(*static_cast<const uint32_t*>(
                      attached.GetValuePointer(attached.FindProperty(Id("_B"), kShaderPropertyBuffer))),
                  77u);
        ExpectVector(attached.GetStoredVector(attached.FindProperty(Id("_T_ST"), kShaderPropertyVector)),
                     Vector4f(1, 1, 0, 0));
        // A view, not a copy.
        const auto* begin = reinterpret_cast<const uint8_t*>(flat.data());
        EXPECT_GE(static_cast<const uint8_t*>(attached.GetValuePointer(v)), begin);
        EXPECT_LT(static_cast<const uint8_t*>(attached.GetValuePointer(v)), begin + flat.size() * 4);
        attached.ComputeHashes();
        EXPECT_EQ(attached.GetValueHash(), table.GetValueHash());
        // A copy of a view owns its arrays.
        ShaderPropertyTable copy(kLabelShader, attached);
        EXPECT_NE(copy.GetValuePointer(v), attached.GetValuePointer(v));
    } // the view's destruction leaves the buffer alone (the sanitizer build checks the vector's free)
    EXPECT_EQ(flat[5], uint32_t(table.GetPropertyCount()));
}

TEST_F(PropertyTableTest, FlatBytesThatAreNoTableAreRefused)
{
    CoreLogCapture capture;
    table.SetFloat(Id("_F"), 1.0f);
    table.SetVector(Id("_V"), Vector4f(1, 2, 3, 4));
    std::vector<uint32_t> good(table.GetFlatSize() / 4);
    table.WriteFlat(good.data());

    struct Case
    {
        const char* what;
        uint32_t word;
        uint32_t value;
        uint32_t size;
    };
    const uint32_t size = uint32_t(good.size() * 4);
    const Case cases[] = {
        {"shorter than the fixed part", 0, 0, 28},
        {"first section not at 0", 0, 1, size},
        {"sections going down", 2, 0, size},
        {"more names than bytes", 5, 1000, size},
        {"a value past the values", 6 + 2 + 1, 0x00100000u | 100, size}, // the vector's descriptor
        {"cut short", 0, 0, size - 8},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> bad = good;
        bad[c.word] = c.value;
        ShaderPropertyTable attached(kLabelTempAlloc);
        EXPECT_FALSE(attached.AttachFlat(bad.data(), c.size)) << c.what;
        EXPECT_EQ(attached.GetPropertyCount(), 0) << c.what;
    }
    EXPECT_EQ(capture.Count("not a property table"), std::size(cases));
    ShaderPropertyTable attached(kLabelTempAlloc);
    EXPECT_TRUE(attached.AttachFlat(good.data(), size));
}

TEST_F(PropertyTableTest, TheLastReleaseFreesASharedTableWithItsLabel)
{
    ShaderPropertyTable* shared = ShaderPropertyTable::Create(kLabelMaterial);
    shared->SetFloat(Id("_F"), 1.0f);
    EXPECT_EQ(shared->RefCount(), 1);
    shared->Retain();
    EXPECT_EQ(shared->RefCount(), 2);
    ShaderPropertyTable* copy = ShaderPropertyTable::CreateCopy(kLabelShader, *shared);
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_FALSE(shared->Release());
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_TRUE(shared->Release());
    EXPECT_EQ(copy->GetStoredFloat(0), 1.0f);
    ReleaseShaderPropertyTable(copy);
    ReleaseShaderPropertyTable(nullptr);
}
