#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Lighting/SphericalHarmonicsL2.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector4f.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/Transfer/BitField.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace transfertest;

namespace
{
template <typename T>
void Build(TypeTree& tree, T& value)
{
    TypeTreeBuilder builder(tree, 0, &value, int32_t(sizeof(T)));
    builder.BeginField("Base", T::GetSerializedTypeName(), &value, 0);
    value.Serialize(builder);
    builder.EndField();
}

struct Shape
{
    std::string typeName;
    uint16_t version;
    uint32_t meta;
    std::vector<std::string> children;
    std::string childType;
    uint32_t childMeta;
};

template <typename T>
Shape ShapeOf()
{
    T value{};
    TypeTree tree;
    Build(tree, value);
    Shape shape{tree.Root().TypeName(), tree.Nodes()[0].version, tree.Nodes()[0].metaFlag, {}, "", 0};
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
    {
        shape.children.push_back(child.Name());
        shape.childType = child.TypeName();
        shape.childMeta = child.GetNode().metaFlag;
    }
    return shape;
}

void ExpectShape(const Shape& actual, const Shape& expected)
{
    EXPECT_EQ(actual.typeName, expected.typeName);
    EXPECT_EQ(actual.version, expected.version) << expected.typeName;
    EXPECT_EQ(actual.meta, expected.meta) << expected.typeName;
    EXPECT_EQ(actual.children, expected.children) << expected.typeName;
    EXPECT_EQ(actual.childType, expected.childType) << expected.typeName;
    EXPECT_EQ(actual.childMeta, expected.childMeta) << expected.typeName;
}

template <typename T>
void ExpectRoundTrip(T value)
{
    std::vector<uint8_t> bytes = WriteBytes(value);
    T read{};
    EXPECT_EQ(ReadBytes(bytes, read), int64_t(sizeof(T))) << T::GetSerializedTypeName();
    EXPECT_EQ(std::memcmp(&read, &value, sizeof(T)), 0) << T::GetSerializedTypeName();
}
} // namespace

TEST(ValueTypeSerialization, TypeNamesVersionsAndFields)
{
    const std::vector<std::string> xyzw = {"x", "y", "z", "w"};
    ExpectShape(ShapeOf<Vector2f>(), {"Vector2f", 1, 0x200000, {"x", "y"}, "float", 0x200000});
    ExpectShape(ShapeOf<Vector3f>(), {"Vector3f", 1, 0x200000, {"x", "y", "z"}, "float", 0x200000});
    ExpectShape(ShapeOf<Vector4f>(), {"Vector4f", 1, 0x200000, xyzw, "float", 0x200000});
    ExpectShape(ShapeOf<Quaternionf>(), {"Quaternionf", 1, 0x200000, xyzw, "float", 0x200000});
    ExpectShape(ShapeOf<ColorRGBA>(), {"ColorRGBA", 1, 0x200000, {"r", "g", "b", "a"}, "float", 0x200000});
    ExpectShape(ShapeOf<ColorRGBA32>(), {"ColorRGBA", 2, 0, {"rgba"}, "unsigned int", 0});
    ExpectShape(ShapeOf<Rectf>(), {"Rectf", 2, 0, {"x", "y", "width", "height"}, "float", 0});
    ExpectShape(ShapeOf<AABB>(), {"AABB", 1, 0, {"m_Center", "m_Extent"}, "Vector3f", 0x200000});
    ExpectShape(ShapeOf<BitField>(), {"BitField", 2, 0, {"m_Bits"}, "unsigned int", 0x400001});

    Shape matrix = ShapeOf<Matrix4x4f>();
    EXPECT_EQ(matrix.typeName, "Matrix4x4f");
    EXPECT_EQ(matrix.meta, 0u);
    ASSERT_EQ(matrix.children.size(), 16u);
    EXPECT_EQ(matrix.children[0], "e00");
    EXPECT_EQ(matrix.children[1], "e01");
    EXPECT_EQ(matrix.children[4], "e10");
    EXPECT_EQ(matrix.children[15], "e33");

    Shape sh = ShapeOf<SphericalHarmonicsL2>();
    EXPECT_EQ(sh.typeName, "SphericalHarmonicsL2");
    ASSERT_EQ(sh.children.size(), 27u);
    EXPECT_EQ(sh.children[0], "sh[ 0]");
    EXPECT_EQ(sh.children[9], "sh[ 9]");
    EXPECT_EQ(sh.children[10], "sh[10]");
    EXPECT_EQ(sh.children[26], "sh[26]");
    EXPECT_EQ(sh.childType, "float");
}

TEST(ValueTypeSerialization, MatrixFieldsRunByRowOverColumnMajorMemory)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i);
    TypeTree tree;
    Build(tree, matrix);
    TypeTreeIterator e01 = tree.Root().FirstChild().NextSibling();
    EXPECT_STREQ(e01.Name(), "e01");
    // Row 0, column 1 is memory index 4.
    EXPECT_EQ(e01.ByteOffset(), 16u);

    std::vector<uint8_t> bytes = WriteBytes(matrix);
    ASSERT_EQ(bytes.size(), 64u);
    float second;
    std::memcpy(&second, bytes.data() + 4, 4);
    EXPECT_EQ(second, 4.0f);
    ExpectRoundTrip(matrix);
}

TEST(ValueTypeSerialization, TheByteColourIsOneWordSwappedWithTheStream)
{
    ColorRGBA32 colour(0x11, 0x22, 0x33, 0x44);
    std::vector<uint8_t> bytes = WriteBytes(colour);
    EXPECT_EQ(bytes, std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44}));
    ExpectRoundTrip(colour);

    std::reverse(bytes.begin(), bytes.end());
    ColorRGBA32 swapped(0, 0, 0, 0);
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(bytes, swapped), 4);
    EXPECT_EQ(swapped.AsUInt32(), colour.AsUInt32());
}

TEST(ValueTypeSerialization, EveryValueTypeRoundTrips)
{
    ExpectRoundTrip(Vector2f(1, -2));
    ExpectRoundTrip(Vector3f(1, 2, 3));
    ExpectRoundTrip(Vector4f(1, 2, 3, 4));
    ExpectRoundTrip(Quaternionf(0.5f, -0.5f, 0.5f, -0.5f));
    ExpectRoundTrip(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    ExpectRoundTrip(Rectf(1, 2, 30, 40));
    ExpectRoundTrip(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    ExpectRoundTrip(BitField(0x80000021u));
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = float(i) * 0.25f;
    ExpectRoundTrip(sh);

    // Arrays of memory images move as one block; a matrix array keeps its row-by-row fields.
    dynamic_array<Matrix4x4f> matrices(kLabelTempAlloc);
    matrices.resize_uninitialized(2);
    for (int i = 0; i < 32; ++i)
        matrices[uint32_t(i / 16)].m_Data[i % 16] = float(i);
    std::vector<uint8_t> matrixBytes = WriteBytes(matrices);
    ASSERT_EQ(matrixBytes.size(), 4u + 128u);
    float secondOfSecond;
    std::memcpy(&secondOfSecond, matrixBytes.data() + 4 + 64 + 4, 4);
    EXPECT_EQ(secondOfSecond, 20.0f);
    dynamic_array<Matrix4x4f> matricesRead(kLabelTempAlloc);
    EXPECT_EQ(ReadBytes(matrixBytes, matricesRead), int64_t(matrixBytes.size()));
    ASSERT_EQ(matricesRead.size(), 2u);
    EXPECT_EQ(std::memcmp(matricesRead.data(), matrices.data(), 128), 0);

    // The swapping reader reads arrays of value types element by element.
    dynamic_array<Vector3f> points(kLabelTempAlloc);
    points.push_back(Vector3f(1, 2, 3));
    points.push_back(Vector3f(-4, 5, -6));
    std::vector<uint8_t> bytes = WriteBytes(points);
    ASSERT_EQ(bytes.size(), 28u);
    for (size_t at = 0; at < bytes.size(); at += 4)
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + 4));
    dynamic_array<Vector3f> read(kLabelTempAlloc);
    EXPECT_EQ(ReadBytesWith<SwappingDirectReader>(bytes, read), 28);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(std::memcmp(read.data(), points.data(), 24), 0);
    dynamic_array<Vector3f> plain(kLabelTempAlloc);
    EXPECT_EQ(ReadBytes(WriteBytes(points), plain), 28);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(std::memcmp(plain.data(), points.data(), 24), 0);
    // A count the range cannot hold at twelve bytes a point is refused.
    std::vector<uint8_t> tooMany = WriteBytes(points);
    tooMany[0] = 3;
    CoreLogCapture log;
    EXPECT_EQ(ReadBytes(tooMany, plain), -1);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(log.Count("is corrupted!"), 1u);
}
