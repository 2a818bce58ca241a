#include "Runtime/Graphics/Mesh/VertexWelding.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
template <typename T>
dynamic_array<T> Array(std::initializer_list<T> values)
{
    dynamic_array<T> array;
    array.assign(values.begin(), values.end());
    return array;
}

template <typename T>
std::vector<T> Items(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

std::vector<uint32_t> Bits(const dynamic_array<Vector3f>& vertices)
{
    std::vector<uint32_t> bits(vertices.size() * 3);
    if (!bits.empty())
        std::memcpy(bits.data(), vertices.data(), bits.size() * sizeof(uint32_t));
    return bits;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(VertexWelding, BucketCountIsTheNextPowerOfTwoAndOneForNoVertices)
{
    struct Case
    {
        uint32_t vertices, buckets;
    };
    for (Case c : {Case{5, 8}, {8, 8}, {9, 16}, {1, 1}, {0, 1}, {2, 2}, {65536, 65536}})
        EXPECT_EQ(WeldBucketCount(c.vertices), c.buckets) << c.vertices;
}

TEST(VertexWelding, NothingToMergeLeavesTheArraysAndGivesTheIdentity)
{
    dynamic_array<uint16_t> remap = Array<uint16_t>({7, 7, 7, 7, 7, 7});

    dynamic_array<Vector3f> none;
    dynamic_array<uint16_t> noIndices;
    EXPECT_FALSE(WeldVertexPositions(none, noIndices, remap));
    EXPECT_TRUE(remap.empty());

    dynamic_array<Vector3f> vertices = Array<Vector3f>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    dynamic_array<uint16_t> indices = Array<uint16_t>({0, 1, 2, 2, 1, 3});
    const std::vector<uint32_t> before = Bits(vertices);
    EXPECT_FALSE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(Bits(vertices), before);
    EXPECT_EQ(Items(indices), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(Items(remap), (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST(VertexWelding, MergesIntoTheFirstOfEachGroupInFirstOccurrenceOrder)
{
    // Positive and negative zero are one position; the first vertex's bits are kept.
    dynamic_array<Vector3f> vertices = Array<Vector3f>(
        {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {-0.0f, 0, -0.0f}, {4, 5, 6}, {0, 0, 0}, {4, 5, 6}, {7, 8, 9}});
    dynamic_array<uint16_t> indices = Array<uint16_t>({0, 1, 2, 3, 4, 5, 6, 7, 7, 3, 0});
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexPositions(vertices, indices, remap));

    dynamic_array<Vector3f> expected = Array<Vector3f>({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(Bits(vertices), Bits(expected));
    EXPECT_EQ(Items(remap), (std::vector<uint16_t>{0, 1, 0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(Items(indices), (std::vector<uint16_t>{0, 1, 0, 1, 2, 1, 2, 3, 3, 1, 0}));
    for (uint16_t index : indices)
        EXPECT_LT(index, vertices.size());
}

TEST(VertexWelding, AVertexWithANaNNeverMerges)
{
    // Identical bit patterns too: NaN compares unequal to itself.
    dynamic_array<Vector3f> vertices =
        Array<Vector3f>({{kNaN, 0, 0}, {kNaN, 0, 0}, {1, kNaN, 1}, {1, 1, 1}, {1, 1, 1}});
    dynamic_array<uint16_t> indices = Array<uint16_t>({0, 1, 2, 3, 4});
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_TRUE(std::isnan(vertices[0].x));
    EXPECT_TRUE(std::isnan(vertices[1].x));
    EXPECT_TRUE(std::isnan(vertices[2].y));
    EXPECT_EQ(Items(remap), (std::vector<uint16_t>{0, 1, 2, 3, 3}));
}

TEST(VertexWelding, ManyVerticesSharingBucketsWeldLikeAPlainSearch)
{
    // A grid with every point three times, in a scrambled order: checked against a quadratic search.
    dynamic_array<Vector3f> vertices;
    for (uint32_t n = 0; n < 3 * 700; ++n)
    {
        uint32_t k = (n * 7919u) % 700u;
        vertices.push_back(Vector3f(float(k % 10), float(k / 10 % 10) * 0.5f, float(k / 100)));
    }
    dynamic_array<uint16_t> indices;
    for (uint32_t n = 0; n < vertices.size(); ++n)
        indices.push_back(uint16_t(vertices.size() - 1 - n));
    std::vector<Vector3f> input(vertices.begin(), vertices.end());
    std::vector<Vector3f> distinct;
    std::vector<uint16_t> expectedRemap;
    for (const Vector3f& p : input)
    {
        size_t at = 0;
        while (at < distinct.size() && !(distinct[at].x == p.x && distinct[at].y == p.y && distinct[at].z == p.z))
            ++at;
        if (at == distinct.size())
            distinct.push_back(p);
        expectedRemap.push_back(uint16_t(at));
    }
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexPositions(vertices, indices, remap));
    ASSERT_EQ(vertices.size(), distinct.size());
    EXPECT_EQ(0, std::memcmp(vertices.data(), distinct.data(), distinct.size() * sizeof(Vector3f)));
    EXPECT_EQ(Items(remap), expectedRemap);
    for (uint32_t n = 0; n < indices.size(); ++n)
        EXPECT_EQ(indices[n], expectedRemap[input.size() - 1 - n]);
}

TEST(VertexWelding, RefusedInputChangesNothing)
{
    CoreLogCapture log;
    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        uint16_t badIndex;
        const char* message;
    };
    for (Case c : {Case{"too many vertices", 65537, 0, "more than 65536 vertices"},
                   {"index past the vertices", 4, 4, "an index lies beyond"},
                   {"index into no vertices", 0, 0, "an index lies beyond"}})
    {
        log.Clear();
        dynamic_array<Vector3f> vertices;
        vertices.resize(c.vertexCount, Vector3f(1, 1, 1));
        dynamic_array<uint16_t> indices = Array<uint16_t>({0, c.badIndex});
        dynamic_array<uint16_t> remap = Array<uint16_t>({5, 5});
        EXPECT_FALSE(WeldVertexPositions(vertices, indices, remap)) << c.name;
        EXPECT_EQ(vertices.size(), c.vertexCount) << c.name;
        EXPECT_EQ(Items(indices), (std::vector<uint16_t>{0, c.badIndex})) << c.name;
        EXPECT_TRUE(remap.empty()) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
    }
}

TEST(VertexWelding, SkinnedVerticesAlsoNeedEqualWeightsAndBones)
{
    const BoneWeights4 base{{0.5f, 0.25f, 0.25f, 0}, {1, 2, 3, 0}};
    BoneWeights4 near = base;
    near.weight[1] += 5e-7f;
    BoneWeights4 apart = base;
    apart.weight[2] += 2e-6f;
    BoneWeights4 otherBone = base;
    otherBone.boneIndex[3] = 4;
    BoneWeights4 nanWeight = base;
    nanWeight.weight[0] = kNaN;

    dynamic_array<Vector3f> vertices;
    vertices.resize(5, Vector3f(1, 2, 3));
    dynamic_array<BoneWeights4> weights = Array<BoneWeights4>({base, near, apart, otherBone, nanWeight});
    dynamic_array<uint16_t> indices = Array<uint16_t>({4, 3, 2, 1, 0});
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertexPositionsWithSkin(vertices, weights, indices, remap));
    EXPECT_EQ(Items(remap), (std::vector<uint16_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(vertices.size(), 4u);
    ASSERT_EQ(weights.size(), 4u);
    EXPECT_EQ(0, std::memcmp(&weights[0], &base, sizeof(base)));
    EXPECT_EQ(0, std::memcmp(&weights[1], &apart, sizeof(apart)));
    EXPECT_EQ(Items(indices), (std::vector<uint16_t>{3, 2, 1, 0, 0}));
}

TEST(VertexWelding, SkinnedWithoutWeightsWeldsLikeThePlainRoutine)
{
    const auto input = {Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(-0.0f, 0, 0)};
    dynamic_array<Vector3f> plain = Array<Vector3f>(input);
    dynamic_array<Vector3f> skinned = Array<Vector3f>(input);
    dynamic_array<uint16_t> plainIndices = Array<uint16_t>({3, 2, 1, 0});
    dynamic_array<uint16_t> skinnedIndices = plainIndices;
    dynamic_array<BoneWeights4> noWeights;
    dynamic_array<uint16_t> plainRemap, skinnedRemap;
    EXPECT_TRUE(WeldVertexPositions(plain, plainIndices, plainRemap));
    EXPECT_TRUE(WeldVertexPositionsWithSkin(skinned, noWeights, skinnedIndices, skinnedRemap));
    EXPECT_EQ(Bits(skinned), Bits(plain));
    EXPECT_EQ(Items(skinnedIndices), Items(plainIndices));
    EXPECT_EQ(Items(skinnedRemap), Items(plainRemap));
    EXPECT_TRUE(noWeights.empty());
}

TEST(VertexWelding, SkinnedWeightsThatAreNotOnePerVertexAreRefused)
{
    CoreLogCapture log;
    dynamic_array<Vector3f> vertices = Array<Vector3f>({{1, 1, 1}, {1, 1, 1}});
    dynamic_array<BoneWeights4> weights = Array<BoneWeights4>({BoneWeights4{}});
    dynamic_array<uint16_t> indices = Array<uint16_t>({0, 1});
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(WeldVertexPositionsWithSkin(vertices, weights, indices, remap));
    EXPECT_EQ(vertices.size(), 2u);
    EXPECT_EQ(weights.size(), 1u);
    EXPECT_EQ(Items(indices), (std::vector<uint16_t>{0, 1}));
    EXPECT_TRUE(remap.empty());
    EXPECT_TRUE(log.Contains("not one per vertex"));
}
