#include "Runtime/Core/Utility/ByteOrder.h"
#include "Runtime/Serialization/ScriptFields/ScriptValueTypes.h"
#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

#include <algorithm>

using namespace scriptfieldtest;

namespace
{
using ScriptFieldValues = ScriptFieldTest;

// Offsets of the Values fields in the stream (no string text, null reference).
constexpr size_t kFlagAt = 0, kTintAt = 4, kMaskAt = 8, kTextAt = 12, kAreaAt = 16, kOtherAt = 32, kPositionAt = 44,
                 kMatrixAt = 56, kBoxAt = 120, kPropertyAt = 144, kBigAt = 148, kLetterAt = 156, kValuesSize = 160;

MonoObject* FilledValues()
{
    MonoObject* values = NewCase("Values");
    FieldOf<uint8_t>(values, "flag") = 1;
    FieldOf<ScriptColor32>(values, "tint") = {1, 2, 3, 4};
    FieldOf<uint32_t>(values, "mask") = 0x20;
    FieldOf<Rectf>(values, "area") = {1, 2, 3, 4};
    FieldOf<Vector3f>(values, "position") = {5, 6, 7};
    Matrix4x4f& matrix = FieldOf<Matrix4x4f>(values, "matrix");
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i);
    FieldOf<AABB>(values, "box") = AABB({1, 1, 1}, {2, 2, 2});
    FieldOf<int32_t>(values, "property") = 77;
    FieldOf<int64_t>(values, "big") = 0x0102030405060708;
    FieldOf<uint16_t>(values, "letter") = 'Q';
    return values;
}

TypeTreeIterator Child(const TypeTree& tree, const char* path)
{
    TypeTreeIterator node = tree.Root().FindByPath(path);
    EXPECT_TRUE(bool(node)) << path;
    return node;
}
} // namespace

TEST_F(ScriptFieldValues, FieldsAreWrittenInTheEngineLayoutsAndReadBack)
{
    MonoObject* values = FilledValues();
    const Bytes bytes = WriteFields(values);
    ASSERT_EQ(bytes.size(), kValuesSize);
    // A bool is one byte and three of padding.
    EXPECT_EQ((Bytes(bytes.begin() + kFlagAt, bytes.begin() + kFlagAt + 4)), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ((Bytes(bytes.begin() + kTintAt, bytes.begin() + kTintAt + 4)), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(At<uint32_t>(bytes, kMaskAt), 0x20u);
    // A null string is a zero length.
    EXPECT_EQ(At<int32_t>(bytes, kTextAt), 0);
    EXPECT_EQ(At<float>(bytes, kAreaAt + 12), 4.0f);
    EXPECT_EQ(At<int32_t>(bytes, kOtherAt), 0);
    EXPECT_EQ(At<int64_t>(bytes, kOtherAt + 4), 0);
    EXPECT_EQ(At<float>(bytes, kPositionAt + 8), 7.0f);
    // Row by row of the column-major matrix: e01 is element 4.
    EXPECT_EQ(At<float>(bytes, kMatrixAt + 4), 4.0f);
    EXPECT_EQ(At<float>(bytes, kMatrixAt + 12), 12.0f);
    EXPECT_EQ(At<float>(bytes, kBoxAt + 12), 2.0f);
    EXPECT_EQ(At<int32_t>(bytes, kPropertyAt), 77);
    EXPECT_EQ(At<int64_t>(bytes, kBigAt), 0x0102030405060708);
    EXPECT_EQ(At<uint16_t>(bytes, kLetterAt), uint16_t('Q'));

    MonoObject* copy = NewCase("Values");
    ASSERT_TRUE(ReadFields(bytes, copy));
    EXPECT_EQ(WriteFields(copy), bytes);
    // Read back as the empty string, not null.
    auto* text = reinterpret_cast<MonoString*>(ReferenceOf(copy, "text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ConvertManagedStringToUtf8(text), "");
    EXPECT_EQ(FieldOf<Matrix4x4f>(copy, "matrix").m_Data[12], 12.0f);
}

TEST_F(ScriptFieldValues, TheTypeTreeNamesEachFieldWithItsEngineTypeAndFlags)
{
    MonoObject* values = FilledValues();
    TypeTree tree;
    DescribeFields(values, tree);
    const struct
    {
        const char* path;
        const char* typeName;
        int32_t byteSize;
        uint32_t metaFlags;
    } cases[] = {
        {"flag", "UInt8", 1, kScriptFieldMetaBoolean | kTypeTreeAlignBytes},
        {"letter", "UInt16", 2, kScriptFieldMetaCharacter | kTypeTreeAlignBytes},
        {"tint", "ColorRGBA", 4, 0},
        {"tint.rgba", "unsigned int", 4, kTypeTreeMetaBasic},
        {"mask", "BitField", 4, 0},
        {"mask.m_Bits", "unsigned int", 4, BitField::kBitsMetaFlags},
        {"text", "string", -1, kTypeTreeAnyChildAligns},
        {"area", "Rectf", 16, 0},
        {"other", "PPtr<$Values>", 12, 0},
        {"other.m_PathID", "SInt64", 8, kTypeTreeMetaBasic},
        {"position", "Vector3f", 12, kTypeTreeMetaCompactValue},
        {"matrix", "Matrix4x4f", 64, 0},
        {"box.m_Extent", "Vector3f", 12, kTypeTreeMetaCompactValue},
        {"property", "string", 4, kTypeTreeAnyChildAligns},
        {"property.id", "int", 4, kTypeTreeAlignBytes},
        {"big", "SInt64", 8, 0},
    };
    for (const auto& entry : cases)
    {
        TypeTreeIterator node = Child(tree, entry.path);
        if (!node)
            continue;
        EXPECT_STREQ(node.TypeName(), entry.typeName) << entry.path;
        EXPECT_EQ(node.GetNode().byteSize, entry.byteSize) << entry.path;
        EXPECT_EQ(node.GetNode().metaFlag, entry.metaFlags) << entry.path;
    }
    EXPECT_EQ(Child(tree, "tint").GetNode().version, 2);
    EXPECT_EQ(Child(tree, "area").GetNode().version, 2);
}

TEST_F(ScriptFieldValues, Color32KeepsItsByteOrderThroughTheSwappingAndTheConvertingReader)
{
    MonoObject* values = FilledValues();
    TypeTree tree;
    DescribeFields(values, tree);
    // The same object stored in the other byte order: every scalar reversed, the colour's bytes kept.
    Bytes swapped = WriteFields(values);
    auto reverse = [&](size_t at, size_t width) { std::reverse(swapped.begin() + at, swapped.begin() + at + width); };
    reverse(kMaskAt, 4);
    reverse(kPositionAt, 4);

    MonoObject* direct = NewCase("Values");
    ASSERT_TRUE(ReadFieldsSwapped(swapped, direct));
    MonoObject* converted = NewCase("Values");
    ASSERT_TRUE(ConvertFields(tree, swapped, converted, kSerializeSwapByteOrder));
    for (MonoObject* read : {direct, converted})
    {
        const ScriptColor32 tint = FieldOf<ScriptColor32>(read, "tint");
        EXPECT_EQ((Bytes{tint.r, tint.g, tint.b, tint.a}), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(FieldOf<uint32_t>(read, "mask"), 0x20u);
        EXPECT_EQ(FieldOf<Vector3f>(read, "position").x, 5.0f);
    }
}

TEST_F(ScriptFieldValues, TheConvertingReaderUpgradesOldMasksAndReadsRenamedStructuresByTheirChildren)
{
    const struct
    {
        uint16_t version;
        uint32_t stored;
        uint32_t expected;
    } cases[] = {{1, 0x20, 0xFFFF0020u}, {2, 0x20, 0x20}, {1, 0x10, 0x10}};
    for (const auto& entry : cases)
    {
        MonoObject* source = FilledValues();
        FieldOf<uint32_t>(source, "mask") = entry.stored;
        TypeTree tree;
        DescribeFields(source, tree);
        tree.Node(Child(tree, "mask")).version = entry.version;
        // The rectangle stored under another type name, as an older build named it.
        tree.SetTypeName(Child(tree, "area"), "Rect");
        MonoObject* read = NewCase("Values");
        ASSERT_TRUE(ConvertFields(tree, WriteFields(source), read));
        EXPECT_EQ(FieldOf<uint32_t>(read, "mask"), entry.expected) << entry.version << " " << entry.stored;
        EXPECT_EQ(FieldOf<Rectf>(read, "area"), (Rectf{1, 2, 3, 4}));
        EXPECT_EQ(FieldOf<int64_t>(read, "big"), 0x0102030405060708);
    }
}

TEST_F(ScriptFieldValues, AMissingStoredFieldKeepsTheValueAndADamagedLengthLeavesTheStringAlone)
{
    MonoObject* source = FilledValues();
    TypeTree tree;
    DescribeFields(source, tree);
    tree.SetName(Child(tree, "position"), "elsewhere");
    MonoObject* read = NewCase("Values");
    FieldOf<Vector3f>(read, "position") = {-1, -1, -1};
    ASSERT_TRUE(ConvertFields(tree, WriteFields(source), read));
    EXPECT_EQ(FieldOf<Vector3f>(read, "position").x, -1.0f);
    EXPECT_EQ(FieldOf<uint8_t>(read, "flag"), 1);

    // A string length beyond the data: the reader fails and the field keeps its string.
    Bytes bytes = WriteFields(source);
    bytes[kTextAt + 3] = 0x40;
    MonoObject* damaged = NewCase("Values");
    MonoString* before = CreateManagedString("kept");
    ReferenceOf(damaged, "text") = reinterpret_cast<MonoObject*>(before);
    EXPECT_FALSE(ReadFields(bytes, damaged));
    EXPECT_EQ(ReferenceOf(damaged, "text"), reinterpret_cast<MonoObject*>(before));
}
