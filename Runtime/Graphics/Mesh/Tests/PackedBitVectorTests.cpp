#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include "Runtime/Graphics/Mesh/Tests/StoredRecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace storedtest;

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::vector<float> Unpacked(const PackedBitVectorFloat& vector)
{
    std::vector<float> out(vector.m_NumItems, -1234.0f);
    UnpackFloats(vector, out.data(), 1, 4);
    return out;
}

PackedBitVectorFloat Packed(const std::vector<float>& values, int32_t bits, bool adjust = false)
{
    PackedBitVectorFloat vector;
    PackFloats(vector, values.data(), 1, 4, int32_t(values.size()), bits, adjust);
    return vector;
}

// The value of the bits [first, first + count) of the array, read one bit at a time.
uint32_t BitsAt(const dynamic_array<uint8_t>& data, uint32_t first, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value |= uint32_t((data[(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
    return value;
}

uint32_t Pseudo(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
} // namespace

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    PackedBitVectorFloat equal = Packed({2.5f, 2.5f, 2.5f}, 16);
    EXPECT_EQ(equal.m_BitSize, 0);
    EXPECT_TRUE(equal.m_Data.empty());
    EXPECT_EQ(equal.m_NumItems, 3u);
    EXPECT_EQ(equal.m_Start, 2.5f);
    EXPECT_EQ(Unpacked(equal), (std::vector<float>{2.5f, 2.5f, 2.5f}));

    PackedBitVectorFloat four = Packed({0.0f, 0.5f, 1.0f}, 4);
    EXPECT_EQ(four.m_BitSize, 4);
    EXPECT_EQ(four.m_Range, 1.0f);
    EXPECT_EQ(four.m_Start, 0.0f);
    // Codes 0, 8 and 15, LSB first: 12 bits in two bytes, the high half of the last one zero.
    EXPECT_EQ(Bytes(four.m_Data), (std::vector<uint8_t>{0x80, 0x0F}));
    const std::vector<float> back = Unpacked(four);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[1], 0.5333333f);
    EXPECT_EQ(back[2], 1.0f);

    // NaN widens nothing and packs as code 0; an all-NaN or empty run packs like equal values from 0.
    PackedBitVectorFloat withNaN = Packed({-1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f}, 4);
    EXPECT_EQ(withNaN.m_Start, -1.0f);
    EXPECT_EQ(withNaN.m_Range, 4.0f);
    EXPECT_EQ(BitsAt(withNaN.m_Data, 4, 4), 0u);
    EXPECT_EQ(BitsAt(withNaN.m_Data, 8, 4), 15u);
    for (const std::vector<float>& nothing : {std::vector<float>{}, std::vector<float>{std::nanf("")}})
    {
        PackedBitVectorFloat vector = Packed(nothing, 8);
        EXPECT_EQ(vector.m_BitSize, 0);
        EXPECT_EQ(vector.m_Start, 0.0f);
        EXPECT_EQ(vector.m_Range, 0.0f);
        EXPECT_EQ(vector.m_NumItems, uint32_t(nothing.size()));
    }
}

TEST(PackedBitVector, BitSizesFollowTheRangeOnlyWhenAskedAndStayBetween0And24)
{
    struct Case
    {
        float range;
        int32_t bits;
        bool adjust;
        uint8_t expected;
    };
    const Case cases[] = {
        {0.25f, 16, true, 14},   {0.9f, 16, true, 16}, {0.25f, 16, false, 16},
        {1000.0f, 16, true, 24}, {1e-6f, 16, true, 0}, {1e-9f, 16, true, 0},
        {2.0f, 30, false, 24},   {3.0f, 16, true, 18}, {std::ldexp(1.0f, -16), 16, true, 0},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorFloat vector = Packed({0.0f, c.range, c.range * 0.5f}, c.bits, c.adjust);
        EXPECT_EQ(vector.m_BitSize, c.expected) << c.range << " " << c.bits << " " << c.adjust;
        EXPECT_EQ(vector.m_Data.size(), (c.expected * 3u + 7) / 8);
        if (c.expected == 0)
        {
            EXPECT_EQ(Unpacked(vector), (std::vector<float>{0.0f, 0.0f, 0.0f})) << "all read as the start";
        }
    }
}

TEST(PackedBitVector, FloatsRoundTripWithinOneStepAtEveryBitSizeThroughChunksAndOffsets)
{
    uint32_t state = 2463534242u;
    for (int32_t bits = 1; bits <= 24; ++bits)
    {
        // 37 chunks of 3 floats, 5 floats apart.
        std::vector<float> source(37 * 5);
        for (float& v : source)
            v = float(Pseudo(state) % 20001) * 0.01f - 100.0f;
        PackedBitVectorFloat vector;
        PackFloats(vector, source.data(), 3, 20, 37, bits, false);
        ASSERT_EQ(vector.m_NumItems, 111u);
        ASSERT_EQ(vector.m_Data.size(), (111u * bits + 7) / 8);
        const uint32_t usedBits = 111u * uint32_t(bits);
        if (usedBits % 8 != 0)
        {
            EXPECT_EQ(vector.m_Data.back() >> (usedBits % 8), 0) << "high bits of the last byte are zero";
        }

        const double step = double(vector.m_Range) / double((1u << bits) - 1);
        std::vector<float> out(37 * 4, 7.0f);
        UnpackFloats(vector, out.data(), 3, 16, 0, -1);
        for (uint32_t c = 0; c < 37; ++c)
        {
            for (uint32_t i = 0; i < 3; ++i)
                ASSERT_NEAR(out[c * 4 + i], source[c * 5 + i], step * 0.5 + 1e-4) << bits << " bits, " << c;
            ASSERT_EQ(out[c * 4 + 3], 7.0f) << "gaps between chunks untouched";
        }
        // From item 4 on, two chunks of 2: the same values as the full read.
        std::vector<float> part(4);
        UnpackFloats(vector, part.data(), 2, 8, 4, 2);
        EXPECT_EQ(part[0], out[1 * 4 + 1]);
        EXPECT_EQ(part[1], out[1 * 4 + 2]);
        EXPECT_EQ(part[2], out[2 * 4 + 0]);
        EXPECT_EQ(part[3], out[2 * 4 + 1]);
    }
}

TEST(PackedBitVector, LongRunsDecodeEveryCodeExactlyUpToTheLastByte)
{
    uint32_t state = 88172645u;
    for (int32_t bits : {3, 8, 13, 16, 24})
    {
        std::vector<float> source(1003);
        for (float& v : source)
            v = float(Pseudo(state) % 100001) * 0.001f - 20.0f;
        PackedBitVectorFloat vector = Packed(source, bits);
        for (uint32_t bytes : {vector.m_Data.size(), vector.m_Data.size() / 2 + 1})
        {
            vector.m_Data.resize_uninitialized(bytes);
            const double scale = double(vector.m_Range) / double((1u << bits) - 1);
            for (uint32_t first : {0u, 3u})
            {
                std::vector<float> out(1003 - first);
                UnpackFloats(vector, out.data(), 1, 4, int32_t(first), int32_t(out.size()));
                for (uint32_t i = 0; i < out.size(); ++i)
                {
                    const uint32_t bit = (first + i) * uint32_t(bits);
                    const float expected =
                        bit + bits <= bytes * 8
                            ? float(double(BitsAt(vector.m_Data, bit, bits)) * scale + double(vector.m_Start))
                            : vector.m_Start;
                    ASSERT_EQ(out[i], expected) << bits << " bits, " << bytes << " bytes, item " << first + i;
                }
            }
        }
    }

    for (uint32_t maxValue : {255u, 511u, 65535u, 0xFFFFFFFFu})
    {
        std::vector<uint32_t> values(777);
        for (uint32_t& v : values)
            v = Pseudo(state) % (uint64_t(maxValue) + 1);
        values[5] = maxValue;
        PackedBitVectorInt vector;
        PackInts(vector, values.data(), uint32_t(values.size()));
        std::vector<uint32_t> back(values.size());
        UnpackInts(vector, back.data());
        EXPECT_EQ(back, values) << maxValue;
    }
}

TEST(PackedBitVector, UnpackingScalesInDoublePrecisionAndReadsUpTo32Bits)
{
    // A stored 32-bit float vector (not written by this system) keeps full precision of its codes.
    PackedBitVectorFloat vector;
    vector.m_NumItems = 2;
    vector.m_BitSize = 32;
    vector.m_Range = 4294967295.0f;
    vector.m_Start = -1.0f;
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
    vector.m_Data.assign(bytes, bytes + 8);
    float out[2];
    UnpackFloats(vector, out, 1, 4);
    EXPECT_EQ(out[0], float(4294967295.0 * (4294967296.0 / 4294967295.0) - 1.0));
    EXPECT_EQ(out[1], float(4294967296.0 / 4294967295.0 - 1.0));
}

TEST(PackedBitVector, IntegersTakeTheBitsOfTheirLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t bits;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {}},
        {{1, 2, 3}, 2, {0x39}},
        {{1}, 1, {0x01}},
        {{5, 0, 7, 1}, 3, {0xC5, 0x03}},
        {{0xFFFFFFFFu, 0x12345678u}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
        {{0x1FF, 0x100}, 9, {0xFF, 0x01, 0x02}},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorInt vector;
        PackInts(vector, c.values.data(), uint32_t(c.values.size()));
        EXPECT_EQ(vector.m_NumItems, c.values.size());
        EXPECT_EQ(vector.m_BitSize, c.bits) << c.values[0];
        EXPECT_EQ(Bytes(vector.m_Data), c.bytes) << c.values[0];
        std::vector<uint32_t> back(c.values.size(), 99);
        UnpackInts(vector, back.data());
        EXPECT_EQ(back, c.values);
    }

    // The 16-bit variants.
    const uint16_t indices[] = {0, 65535, 1234, 7};
    PackedBitVectorInt vector;
    PackInts(vector, indices, 4);
    EXPECT_EQ(vector.m_BitSize, 16);
    uint16_t back16[4];
    UnpackInts(vector, back16);
    EXPECT_EQ(std::vector<uint16_t>(back16, back16 + 4), std::vector<uint16_t>(indices, indices + 4));
}

TEST(PackedBitVector, DamagedVectorsReadOnlyWhatTheirBytesHold)
{
    // A bit size no writer gives (up to 255 in a file) reads as zeros, never shifting past 31.
    PackedBitVectorInt wide;
    wide.m_NumItems = 3;
    wide.m_BitSize = 200;
    wide.m_Data.resize(100, 0xFF);
    uint32_t out[3] = {9, 9, 9};
    UnpackInts(wide, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), (std::vector<uint32_t>{0, 0, 0}));

    // Data shorter than the items need: the values past the bytes read as 0 (or the start).
    PackedBitVectorInt shortInts;
    PackInts(shortInts, std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}.data(), 7);
    shortInts.m_Data.resize_uninitialized(1);
    uint32_t ints[7];
    UnpackInts(shortInts, ints);
    EXPECT_EQ(std::vector<uint32_t>(ints, ints + 7), (std::vector<uint32_t>{1, 2, 0, 0, 0, 0, 0}));

    PackedBitVectorFloat shortFloats = Packed({0.0f, 1.0f, 0.0f, 1.0f}, 8);
    shortFloats.m_Data.resize_uninitialized(2);
    shortFloats.m_Start = 0.25f;
    EXPECT_EQ(Unpacked(shortFloats), (std::vector<float>{0.25f, 1.25f, 0.25f, 0.25f}));
    // Reading past the count gives the start as well.
    float tail[2];
    UnpackFloats(shortFloats, tail, 1, 4, 3, 2);
    EXPECT_EQ(tail[1], 0.25f);

    PackedBitVectorQuat shortQuats;
    shortQuats.m_NumItems = 2;
    shortQuats.m_Data.resize(5, 0);
    Quaternionf quats[2];
    UnpackQuaternions(shortQuats, quats);
    EXPECT_EQ(quats[1], Quaternionf::identity);
}

TEST(PackedBitVector, QuaternionsPackTheirSmallerThreeComponents)
{
    PackedBitVectorQuat vector;
    PackQuaternions(vector, &Quaternionf::identity, 1);
    ASSERT_EQ(vector.m_NumItems, 1u);
    ASSERT_EQ(vector.m_Data.size(), 4u);
    EXPECT_EQ(BitsAt(vector.m_Data, 0, 3), 3u) << "largest is w, positive";
    EXPECT_EQ(BitsAt(vector.m_Data, 3, 9), 255u) << "x takes 9 bits";
    EXPECT_EQ(BitsAt(vector.m_Data, 12, 10), 511u);
    EXPECT_EQ(BitsAt(vector.m_Data, 22, 10), 511u);
    Quaternionf back;
    UnpackQuaternions(vector, &back);
    EXPECT_NEAR(back.x, -0.00196, 1e-5);
    EXPECT_NEAR(back.y, -0.00098, 1e-5);
    EXPECT_EQ(back.y, back.z);
    EXPECT_EQ(back.w, std::sqrt(1.0f - (back.x * back.x + back.y * back.y + back.z * back.z)));

    // Negative largest component, largest in each position, ties kept by the earlier one.
    const Quaternionf cases[] = {
        {0.0f, -0.8f, 0.6f, 0.0f}, {0.9f, 0.1f, -0.3f, 0.3f}, {0.5f, 0.5f, 0.5f, -0.5f}, {0.1f, 0.2f, -0.95f, 0.2f}};
    const uint32_t headers[] = {1 | 4, 0, 0, 2 | 4};
    for (uint32_t n = 0; n < 4; ++n)
    {
        const Quaternionf& q = cases[n];
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        const Quaternionf unit(q.x / length, q.y / length, q.z / length, q.w / length);
        PackQuaternions(vector, &unit, 1);
        EXPECT_EQ(BitsAt(vector.m_Data, 0, 3), headers[n]) << n;
        UnpackQuaternions(vector, &back);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(back[k], unit[k], 0.01) << n << " component " << k;
    }

    // Three stored components at their maximum would need a negative radicand: the largest becomes 0.
    uint32_t word = 3 | (511u << 3) | (1023u << 12) | (1023u << 22);
    vector.m_Data.assign(reinterpret_cast<uint8_t*>(&word), reinterpret_cast<uint8_t*>(&word) + 4);
    UnpackQuaternions(vector, &back);
    EXPECT_EQ(back.w, 0.0f);
    EXPECT_EQ(back.x, 1.0f);
}

TEST(PackedBitVector, TheStoredFloatVectorIsTheFixtureInBothByteOrders)
{
    PackedBitVectorFloat vector = Packed({-2.0f, 6.0f, 0.0f, 2.0f, 1.5f}, 7);
    EXPECT_EQ(Write(vector), Fixture("PackedFloatVector.bin"));

    for (bool swapped : {false, true})
    {
        PackedBitVectorFloat read;
        ASSERT_TRUE(Read(Fixture(swapped ? "PackedFloatVectorBigEndian.bin" : "PackedFloatVector.bin"), read, swapped));
        EXPECT_EQ(read.m_NumItems, 5u);
        EXPECT_EQ(read.m_Range, 8.0f);
        EXPECT_EQ(read.m_Start, -2.0f);
        EXPECT_EQ(read.m_BitSize, 7);
        EXPECT_EQ(Bytes(read.m_Data), Bytes(vector.m_Data)) << "bytes are never swapped";
        EXPECT_EQ(Unpacked(read), Unpacked(vector));
    }
}

TEST(PackedBitVector, TypeTreesNameEachFormsFieldsAndTheConvertingReaderReadsThem)
{
    TypeTree floats;
    BuildTypeTree<PackedBitVectorFloat>(floats, "m_Vertices");
    TypeTreeIterator root = floats.Root();
    EXPECT_STREQ(root.TypeName(), "PackedBitVector");
    struct Node
    {
        const char* name;
        const char* type;
        int32_t byteSize;
        bool aligns;
    };
    const Node expected[] = {{"m_NumItems", "unsigned int", 4, false},
                             {"m_Range", "float", 4, false},
                             {"m_Start", "float", 4, false},
                             {"m_Data", "vector", -1, false},
                             {"m_BitSize", "UInt8", 1, true}};
    TypeTreeIterator child = root.FirstChild();
    for (const Node& node : expected)
    {
        ASSERT_FALSE(child.IsNull()) << node.name;
        EXPECT_STREQ(child.Name(), node.name);
        EXPECT_STREQ(child.TypeName(), node.type) << node.name;
        EXPECT_EQ(child.GetNode().byteSize, node.byteSize) << node.name;
        EXPECT_EQ((child.GetNode().metaFlag & kTypeTreeAlignBytes) != 0, node.aligns) << node.name;
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());
    // The array inside the vector carries the alignment after the bytes.
    EXPECT_NE(root.FindByPath("m_Data.Array").GetNode().metaFlag & kTypeTreeAlignBytes, 0u);
    TypeTreeIterator element = root.FindByPath("m_Data.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.TypeName(), "UInt8");
    EXPECT_EQ(element.GetNode().byteSize, 1);

    TypeTree ints;
    BuildTypeTree<PackedBitVectorInt>(ints, "m_Weights");
    EXPECT_EQ(ints.Root().CountChildren(), 3u);
    EXPECT_TRUE(ints.Root().FindByPath("m_Range").IsNull());
    TypeTree quats;
    BuildTypeTree<PackedBitVectorQuat>(quats, "m_Rotations");
    EXPECT_EQ(quats.Root().CountChildren(), 2u);
    EXPECT_TRUE(quats.Root().FindByPath("m_BitSize").IsNull());

    PackedBitVectorFloat read;
    ASSERT_TRUE(ReadConverting(floats, "m_Vertices", Fixture("PackedFloatVector.bin"), read));
    EXPECT_EQ(read.m_BitSize, 7);
    EXPECT_EQ(read.m_Start, -2.0f);
    EXPECT_EQ(read.m_Data.size(), 5u);
}
