#include "Runtime/Math/Curves/AnimationCurve.h"

#include "Runtime/Math/Curves/CurveConversion.h"
#include "Runtime/Math/Rotation/EulerAngles.h"
#include "Runtime/Math/Tests/CurveTestSupport.h"
#include "Runtime/Math/Tests/StoredFormTestSupport.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every scalar of a curve's stream is four bytes wide, so reversing each word gives the same stream as
// written on a machine of the other byte order.
std::vector<uint8_t> ReverseEveryWord(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

template <typename T>
void ExpectSameKeys(const AnimationCurveTpl<T>& actual, const AnimationCurveTpl<T>& expected)
{
    ASSERT_EQ(actual.GetKeyCount(), expected.GetKeyCount());
    if (!expected.m_Curve.empty())
    {
        EXPECT_EQ(std::memcmp(actual.m_Curve.data(), expected.m_Curve.data(),
                              expected.m_Curve.size() * sizeof(KeyframeTpl<T>)),
                  0);
    }
    EXPECT_EQ(actual.m_PreInfinity, expected.m_PreInfinity);
    EXPECT_EQ(actual.m_PostInfinity, expected.m_PostInfinity);
    EXPECT_EQ(actual.m_RotationOrder, expected.m_RotationOrder);
}

// One line per node: indentation by level, name, type, size, version, meta flags in hex, "[]" for arrays.
template <typename T>
std::vector<std::string> DescribeTypeTree(T& value)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &value, int32_t(sizeof(T)));
    builder.Transfer(value, "Base");
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        char text[160];
        std::snprintf(text, sizeof(text), "%*s%s:%s %d v%d %x%s", node.level * 2, "", it.Name(), it.TypeName(),
                      int(node.byteSize), int(node.version), unsigned(node.metaFlag), node.isArray ? " []" : "");
        lines.push_back(text);
    }
    return lines;
}

AnimationCurve MakeStoredCurve()
{
    AnimationCurve curve = MakeCurve({Keyframe(0, 0, 10, 10), Keyframe(1, 10, 10, INFINITY)});
    curve.m_PreInfinity = kWrapRepeat;
    curve.m_PostInfinity = kWrapPingPong;
    curve.m_RotationOrder = 1;
    return curve;
}
} // namespace

TEST(AnimationCurveSerialization, FloatCurveBinaryLayout)
{
    AnimationCurve curve = MakeStoredCurve();
    std::vector<uint8_t> bytes = transfertest::WriteBytes(curve);

    ASSERT_EQ(bytes.size(), 4u + 2 * 16 + 3 * 4);
    EXPECT_EQ(StoredValueAt<uint32_t>(bytes, 0), 2u);
    const float expectedKeys[8] = {0, 0, 10, 10, 1, 10, 10, INFINITY};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(StoredValueAt<float>(bytes, 4 + 4 * i), expectedKeys[i]) << "float " << i;
    EXPECT_EQ(StoredValueAt<int32_t>(bytes, 36), kWrapRepeat);
    EXPECT_EQ(StoredValueAt<int32_t>(bytes, 40), kWrapPingPong);
    EXPECT_EQ(StoredValueAt<int32_t>(bytes, 44), 1);
}

template <typename T>
class AnimationCurveKindSerialization : public testing::Test
{
};
using CurveValueTypes = testing::Types<float, Vector3f, Quaternionf>;
TYPED_TEST_SUITE(AnimationCurveKindSerialization, CurveValueTypes);

// Every float of every key differs, so a field read into the wrong place shows.
template <typename T>
AnimationCurveTpl<T> MakeDistinctCurve(int keyCount)
{
    using Traits = CurveValueTraits<T>;
    AnimationCurveTpl<T> curve;
    float next = 1.0f;
    for (int k = 0; k < keyCount; ++k)
    {
        KeyframeTpl<T> key(float(k), Traits::Zero());
        for (T* part : {&key.value, &key.inSlope, &key.outSlope})
        {
            for (int c = 0; c < Traits::kComponents; ++c)
                Traits::Component(*part, c) = next++;
        }
        EXPECT_EQ(curve.InsertKey(key), k);
    }
    curve.m_PreInfinity = kWrapRepeat;
    curve.m_PostInfinity = kWrapPingPong;
    curve.m_RotationOrder = 1;
    return curve;
}

TYPED_TEST(AnimationCurveKindSerialization, DirectAndSwappedReadsReproduceTheCurve)
{
    using Curve = AnimationCurveTpl<TypeParam>;
    const uint32_t keySize = sizeof(KeyframeTpl<TypeParam>);
    Curve written = MakeDistinctCurve<TypeParam>(3);
    std::vector<uint8_t> bytes = transfertest::WriteBytes(written);
    ASSERT_EQ(bytes.size(), 4 + 3 * keySize + 12);
    EXPECT_EQ(StoredValueAt<uint32_t>(bytes, 0), 3u);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, written.m_Curve.data(), 3 * keySize), 0);

    Curve direct;
    EXPECT_EQ(transfertest::ReadBytes(bytes, direct), int64_t(bytes.size()));
    ExpectSameKeys(direct, written);

    Curve swapped;
    EXPECT_EQ(
        transfertest::ReadBytesWith<SwappingDirectReader>(ReverseEveryWord(bytes), swapped, kSerializeSwapByteOrder),
        int64_t(bytes.size()));
    ExpectSameKeys(swapped, written);

    Curve empty;
    std::vector<uint8_t> emptyBytes = transfertest::WriteBytes(empty);
    EXPECT_EQ(emptyBytes.size(), 16u);
    Curve readEmpty = MakeDistinctCurve<TypeParam>(2);
    EXPECT_EQ(transfertest::ReadBytes(emptyBytes, readEmpty), 16);
    ExpectSameKeys(readEmpty, empty);
}

TYPED_TEST(AnimationCurveKindSerialization, TypeTreeShape)
{
    using Traits = CurveValueTraits<TypeParam>;
    AnimationCurveTpl<TypeParam> curve;
    const int keySize = int(sizeof(KeyframeTpl<TypeParam>));
    std::vector<std::string> expected = {
        "Base:AnimationCurve -1 v2 8000",
        "  m_Curve:vector -1 v1 8001",
        "    Array:Array -1 v1 4001 []",
        "      size:int 4 v1 1",
        "      data:Keyframe " + std::to_string(keySize) + " v2 1",
        "        time:float 4 v1 1",
    };
    static const char* const kComponentNames[] = {"x", "y", "z", "w"};
    for (const char* part : {"value", "inSlope", "outSlope"})
    {
        if (Traits::kComponents == 1)
        {
            expected.push_back(std::string("        ") + part + ":float 4 v1 1");
            continue;
        }
        // Vector and quaternion nodes are marked as compact values, and their components inherit it.
        const char* typeName = Traits::kComponents == 3 ? "Vector3f" : "Quaternionf";
        expected.push_back(std::string("        ") + part + ":" + typeName + " " +
                           std::to_string(4 * Traits::kComponents) + " v1 200001");
        for (int c = 0; c < Traits::kComponents; ++c)
            expected.push_back(std::string("          ") + kComponentNames[c] + ":float 4 v1 200001");
    }
    for (const char* mode : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        expected.push_back(std::string("  ") + mode + ":int 4 v1 1");
    EXPECT_EQ(DescribeTypeTree(curve), expected);
}

TEST(AnimationCurveSerialization, EveryReadResetsBothCaches)
{
    AnimationCurve line = MakeCurve({Keyframe(0, 0, 10, 10), Keyframe(1, 10, 10, 10)});
    std::vector<uint8_t> bytes = transfertest::WriteBytes(line);

    // The caches hold segments of other keys; a read must not leave them describing those.
    AnimationCurve curve = MakeCurve({Keyframe(0, 100), Keyframe(1, 200)});
    EXPECT_EQ(curve.Sample(0.5f), 150.0f);
    EXPECT_EQ(curve.SampleClamped(0.5f), 150.0f);

    AnimationCurve swappedCurve = curve;
    ASSERT_GT(transfertest::ReadBytes(bytes, curve), 0);
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
    EXPECT_EQ(curve.clampCache.startTime, INFINITY);
    EXPECT_FLOAT_EQ(curve.Sample(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(curve.SampleClamped(0.5f), 5.0f);

    ASSERT_GT(transfertest::ReadBytesWith<SwappingDirectReader>(ReverseEveryWord(bytes), swappedCurve,
                                                                kSerializeSwapByteOrder),
              0);
    EXPECT_EQ(swappedCurve.evaluationCache.startTime, INFINITY);
    EXPECT_EQ(swappedCurve.clampCache.startTime, INFINITY);
}

TEST(AnimationCurveSerialization, StoredWrapModesAreTakenAsTheyAre)
{
    AnimationCurve written = MakeCurve({Keyframe(0, 0, 10, 10), Keyframe(1, 10, 10, 10)});
    written.m_PreInfinity = 7;
    written.m_PostInfinity = 7;
    AnimationCurve curve;
    ASSERT_GT(transfertest::ReadBytes(transfertest::WriteBytes(written), curve), 0);

    EXPECT_EQ(curve.m_PreInfinity, 7);
    EXPECT_EQ(curve.m_PostInfinity, 7);
    // Like Default: repeating, through the uncached path.
    EXPECT_FLOAT_EQ(curve.Sample(1.25f), 2.5f);
    EXPECT_FLOAT_EQ(curve.Sample(-0.75f), 2.5f);
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
}

TEST(AnimationCurveSerialization, AStoredRotationOrderOutOfRangeIsCarriedAndReportedWhenUsed)
{
    AnimationCurve written = MakeCurve({Keyframe(0, 30), Keyframe(1, 90)});
    written.m_RotationOrder = 9;
    AnimationCurve x, y, z;
    ASSERT_GT(transfertest::ReadBytes(transfertest::WriteBytes(written), x), 0);
    EXPECT_EQ(x.m_RotationOrder, 9);
    y = MakeCurve({Keyframe(0, -45)});
    z = MakeCurve({Keyframe(0, 10)});

    CoreLogCapture log;
    const Quaternionf sampled = SampleEulerCurves(x, y, z, 0.5f);
    const Quaternionf expected = QuaternionFromEuler(Vector3f(x.Sample(0.5f), -45, 10) * 0.017453294f, kOrderDefault);
    EXPECT_TRUE(CompareApproximately(sampled, expected, 1e-6f));
    EXPECT_EQ(log.Count("Invalid rotation order 9."), 1u);
}

TEST(AnimationCurveSerialization, AKeyCountTheStreamCannotHoldFailsTheReadWithoutKeys)
{
    AnimationCurve written = MakeStoredCurve();
    std::vector<uint8_t> bytes = transfertest::WriteBytes(written);
    // Ten keys promised, two present.
    bytes[0] = 10;

    CoreLogCapture log;
    AnimationCurve curve = MakeStoredCurve();
    EXPECT_EQ(transfertest::ReadBytes(bytes, curve), -1);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_TRUE(log.Contains("corrupted"));
    EXPECT_EQ(curve.Sample(0.5f), 0.0f);
}

TEST(AnimationCurveSerialization, ConvertingReadFindsKeyFieldsByName)
{
    // An older layout: keys without in-slopes and with their fields in another order, no post mode.
    convertingtest::StoredObject stored("Base", "AnimationCurve");
    uint32_t element = stored.AddArray(0, "m_Curve", "vector", "Keyframe", 12);
    stored.Add(element, "time", "float");
    stored.Add(element, "outSlope", "float");
    stored.Add(element, "value", "float");
    stored.Add(0, "m_PreInfinity", "int");
    stored.Add(0, "m_RotationOrder", "int");
    stored.Put(uint32_t(2));
    for (float f : {0.0f, 10.0f, 0.0f, 1.0f, INFINITY, 10.0f})
        stored.Put(f);
    stored.Put(int32_t(kWrapRepeat));
    stored.Put(int32_t(3));

    AnimationCurve curve = MakeCurve({Keyframe(5, 1), Keyframe(6, 2), Keyframe(7, 3)});
    curve.m_PostInfinity = kWrapPingPong;
    EXPECT_EQ(curve.Sample(5.5f), 1.5f);
    {
        convertingtest::OpenedReader opened(stored);
        opened.reader.Transfer(curve, "Base");
        EXPECT_FALSE(opened.reader.HasError());
        EXPECT_EQ(opened.reader.GetFieldDepth(), 0u);
    }

    ASSERT_EQ(curve.GetKeyCount(), 2);
    const Keyframe expected[2] = {Keyframe(0, 0, 0, 10), Keyframe(1, 10, 0, INFINITY)};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, expected[i].time);
        EXPECT_EQ(curve.GetKey(i).value, expected[i].value);
        EXPECT_EQ(curve.GetKey(i).inSlope, expected[i].inSlope);
        EXPECT_EQ(curve.GetKey(i).outSlope, expected[i].outSlope);
    }
    EXPECT_EQ(curve.m_PreInfinity, kWrapRepeat);
    EXPECT_EQ(curve.m_PostInfinity, kWrapPingPong);
    EXPECT_EQ(curve.m_RotationOrder, 3);
    EXPECT_EQ(curve.evaluationCache.startTime, INFINITY);
    EXPECT_EQ(curve.clampCache.startTime, INFINITY);
}
