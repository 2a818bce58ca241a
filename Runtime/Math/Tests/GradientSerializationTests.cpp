#include "Runtime/Math/Color/Gradient.h"

#include "Runtime/Math/Tests/StoredFormTestSupport.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Three colour keys and two alpha keys, Fixed.
Gradient MakeStoredGradient()
{
    Gradient gradient;
    const GradientColorKey colorKeys[] = {
        {ColorRGBA(1, 0, 0), 0.0f}, {ColorRGBA(0, 1, 0), 0.5f}, {ColorRGBA(0, 0, 1), 1.0f}};
    const GradientAlphaKey alphaKeys[] = {{0.25f, 0.2f}, {0.75f, 0.8f}};
    gradient.SetKeys(colorKeys, 3, alphaKeys, 2);
    gradient.m_Mode = kGradientModeFixed;
    return gradient;
}

void ExpectSameGradient(const Gradient& actual, const Gradient& expected)
{
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(actual.keys[i], expected.keys[i]) << "key " << i;
        EXPECT_EQ(actual.colorTimes[i], expected.colorTimes[i]) << "colour time " << i;
        EXPECT_EQ(actual.alphaTimes[i], expected.alphaTimes[i]) << "alpha time " << i;
    }
    EXPECT_EQ(actual.m_Mode, expected.m_Mode);
    EXPECT_EQ(actual.m_NumColorKeys, expected.m_NumColorKeys);
    EXPECT_EQ(actual.m_NumAlphaKeys, expected.m_NumAlphaKeys);
}

// The stream as written in the other byte order: each scalar reversed by its own width.
std::vector<uint8_t> SwapGradientBytes(std::vector<uint8_t> bytes)
{
    auto reverse = [&](size_t begin, size_t end, size_t width)
    {
        for (size_t i = begin; i < end; i += width)
            std::reverse(bytes.begin() + i, bytes.begin() + i + width);
    };
    reverse(0, 128, 4);
    reverse(128, 160, 2);
    reverse(160, 164, 4);
    return bytes;
}
} // namespace

TEST(GradientSerialization, BinaryLayoutIs168Bytes)
{
    Gradient gradient = MakeStoredGradient();
    std::vector<uint8_t> bytes = transfertest::WriteBytes(gradient);

    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(StoredValueAt<float>(bytes, 16 + 4), 1.0f); // key 1 green
    EXPECT_EQ(StoredValueAt<float>(bytes, 12), 0.25f);    // key 0 alpha
    EXPECT_EQ(StoredValueAt<uint16_t>(bytes, 128 + 2), 32768);
    EXPECT_EQ(StoredValueAt<uint16_t>(bytes, 128 + 4), 65535);
    EXPECT_EQ(StoredValueAt<uint16_t>(bytes, 144), GradientTimeFromFloat(0.2f));
    EXPECT_EQ(StoredValueAt<int32_t>(bytes, 160), kGradientModeFixed);
    EXPECT_EQ(bytes[164], 3);
    EXPECT_EQ(bytes[165], 2);
    EXPECT_EQ(bytes[166], 0);
    EXPECT_EQ(bytes[167], 0);
}

TEST(GradientSerialization, DirectAndSwappedReadsReproduceTheGradient)
{
    Gradient written = MakeStoredGradient();
    std::vector<uint8_t> bytes = transfertest::WriteBytes(written);

    Gradient direct;
    EXPECT_EQ(transfertest::ReadBytes(bytes, direct), 168);
    ExpectSameGradient(direct, written);

    Gradient swapped;
    EXPECT_EQ(
        transfertest::ReadBytesWith<SwappingDirectReader>(SwapGradientBytes(bytes), swapped, kSerializeSwapByteOrder),
        168);
    ExpectSameGradient(swapped, written);
}

TEST(GradientSerialization, ReadCountsAreClampedToEightThenValidatedToTwo)
{
    struct Case
    {
        uint8_t storedColorCount, storedAlphaCount;
        uint8_t colorCount, alphaCount;
    };
    const Case cases[] = {{0, 1, 2, 2}, {1, 0, 2, 2}, {12, 9, 8, 8}, {255, 3, 8, 3}, {8, 2, 8, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.storedColorCount) << ", " << int(c.storedAlphaCount));
        Gradient written = MakeStoredGradient();
        std::vector<uint8_t> bytes = transfertest::WriteBytes(written);
        bytes[164] = c.storedColorCount;
        bytes[165] = c.storedAlphaCount;

        Gradient gradient;
        ASSERT_EQ(transfertest::ReadBytes(bytes, gradient), 168);
        EXPECT_EQ(gradient.m_NumColorKeys, c.colorCount);
        EXPECT_EQ(gradient.m_NumAlphaKeys, c.alphaCount);
        if (c.storedColorCount < 2)
        {
            // Key 1 repeats key 0 over the whole range.
            EXPECT_EQ(gradient.colorTimes[0], 0);
            EXPECT_EQ(gradient.colorTimes[1], 65535);
            EXPECT_EQ(gradient.keys[1].r, gradient.keys[0].r);
            EXPECT_EQ(gradient.keys[1].g, gradient.keys[0].g);
            EXPECT_EQ(gradient.keys[1].b, gradient.keys[0].b);
        }
        if (c.storedAlphaCount < 2)
        {
            EXPECT_EQ(gradient.alphaTimes[0], 0);
            EXPECT_EQ(gradient.alphaTimes[1], 65535);
            EXPECT_EQ(gradient.keys[1].a, gradient.keys[0].a);
        }
        // Evaluation and packing only ever see the repaired counts.
        PackedGradient packed;
        gradient.BuildPacked(packed);
        EXPECT_LE(packed.nodeCount, PackedGradient::kMaxNodes);
        EXPECT_GE(gradient.Evaluate(0.5f).a, 0.0f);
    }
}

TEST(GradientSerialization, TypeTreeShape)
{
    Gradient gradient;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &gradient, int32_t(sizeof(gradient)));
    builder.Transfer(gradient, "Base");

    // Root, eight colours with four channels each, sixteen times, the mode and the two counts.
    ASSERT_EQ(tree.Nodes().size(), 1u + 8 * 5 + 16 + 3);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "Gradient");
    EXPECT_EQ(root.GetNode().version, 2);
    EXPECT_EQ(root.GetNode().byteSize, 166);
    EXPECT_EQ(root.GetNode().metaFlag, uint32_t(kTypeTreeAnyChildAligns));

    struct Expected
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t meta;
    };
    const Expected children[] = {
        {"key0", "ColorRGBA", 16, 0x200000},
        {"key7", "ColorRGBA", 16, 0x200000},
        {"ctime0", "UInt16", 2, 0},
        {"ctime7", "UInt16", 2, 0},
        {"atime0", "UInt16", 2, 0},
        {"atime7", "UInt16", 2, 0},
        {"m_Mode", "int", 4, 0},
        {"m_NumColorKeys", "UInt8", 1, 0},
        {"m_NumAlphaKeys", "UInt8", 1, kTypeTreeAlignBytes},
    };
    for (const Expected& e : children)
    {
        SCOPED_TRACE(e.name);
        TypeTreeIterator child = root.FirstChild();
        while (child && std::strcmp(child.Name(), e.name) != 0)
            child = child.NextSibling();
        ASSERT_TRUE(child);
        EXPECT_STREQ(child.TypeName(), e.type);
        EXPECT_EQ(child.GetNode().byteSize, e.size);
        EXPECT_EQ(child.GetNode().metaFlag, e.meta);
    }
    TypeTreeIterator channel = root.FirstChild().FirstChild();
    EXPECT_STREQ(channel.Name(), "r");
    EXPECT_STREQ(channel.TypeName(), "float");
    EXPECT_EQ(channel.GetNode().metaFlag, 0x200000u);
    EXPECT_STREQ(root.FirstChild().FirstChild().LastSibling().Name(), "a");
}

TEST(GradientSerialization, ConvertingReadValidatesTheCounts)
{
    // An older layout with one colour, no times, a count of colour keys past the arrays and one alpha key.
    convertingtest::StoredObject stored("Base", "Gradient");
    uint32_t key = stored.Add(0, "key0", "ColorRGBA", 16, 0x200000);
    for (const char* channel : {"r", "g", "b", "a"})
        stored.Add(key, channel, "float", 4, 0x200000);
    stored.Add(0, "m_NumColorKeys", "UInt8");
    stored.Add(0, "m_NumAlphaKeys", "UInt8", 1, kTypeTreeAlignBytes);
    for (float f : {0.5f, 0.25f, 0.125f, 0.75f})
        stored.Put(f);
    stored.Put(uint8_t(12));
    stored.Put(uint8_t(1));
    stored.Pad4();

    Gradient gradient;
    {
        convertingtest::OpenedReader opened(stored);
        opened.reader.Transfer(gradient, "Base");
        EXPECT_FALSE(opened.reader.HasError());
    }
    EXPECT_EQ(gradient.keys[0], ColorRGBA(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.keys[1].a, 0.75f);
    EXPECT_EQ(gradient.alphaTimes[1], 65535);
    EXPECT_EQ(gradient.m_Mode, kGradientModeBlend);
}
