#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
using Triangle = std::array<uint32_t, 3>;

std::vector<uint32_t> ToVector(const dynamic_array<uint32_t>& values)
{
    return std::vector<uint32_t>(values.begin(), values.end());
}

std::vector<uint32_t> Expand32(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> list(strip.size() * 3);
    list.resize(StripToTriangleList32(strip.data(), uint32_t(strip.size()), list.data()));
    return list;
}

// The same triangle with the same winding compares equal whichever vertex it starts at.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<Triangle> CanonicalTriangles(const std::vector<uint32_t>& list)
{
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TEST(StripToTriangleList, OddTrianglesSwapTheirFirstTwoAndDegenerateOnesAreSkipped)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint16_t> list;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{5, 5, 5}, {}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        const uint32_t count = uint32_t(c.strip.size());
        EXPECT_EQ(CountStripTriangles(c.strip.data(), count) * 3, c.list.size());
        std::vector<uint16_t> list16(c.list.size() + 3, 0xEEEE);
        EXPECT_EQ(StripToTriangleList(c.strip.data(), count, list16.data()), c.list.size());
        list16.resize(c.list.size());
        EXPECT_EQ(list16, c.list);

        const std::vector<uint32_t> strip32(c.strip.begin(), c.strip.end());
        const std::vector<uint32_t> expected32(c.list.begin(), c.list.end());
        EXPECT_EQ(CountStripTriangles32(strip32.data(), count) * 3, c.list.size());
        EXPECT_EQ(Expand32(strip32), expected32);
        std::vector<uint32_t> widened(c.list.size() + 3);
        widened.resize(StripToTriangleList16To32(c.strip.data(), count, widened.data()));
        EXPECT_EQ(widened, expected32);

        // Appending keeps what the arrays hold.
        dynamic_array<uint16_t> appended16;
        appended16.push_back(9);
        AppendStripAsTriangleList(c.strip.data(), count, appended16);
        dynamic_array<uint32_t> appended32;
        appended32.push_back(9);
        AppendStripAsTriangleList(c.strip.data(), count, appended32);
        dynamic_array<uint32_t> appended32From32;
        appended32From32.push_back(9);
        AppendStripAsTriangleList(strip32.data(), count, appended32From32);
        std::vector<uint16_t> expectedAppended16 = {9};
        expectedAppended16.insert(expectedAppended16.end(), c.list.begin(), c.list.end());
        std::vector<uint32_t> expectedAppended32 = {9};
        expectedAppended32.insert(expectedAppended32.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(std::vector<uint16_t>(appended16.begin(), appended16.end()), expectedAppended16);
        EXPECT_EQ(ToVector(appended32), expectedAppended32);
        EXPECT_EQ(ToVector(appended32From32), expectedAppended32);
    }
}

TEST(Stripify, SmallListsGiveTheStripsTheirTrackingBuilds)
{
    struct Case
    {
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> strip;
    };
    const Case cases[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        // A remainder of one or two indices is ignored; degenerate triangles are left out.
        {{0, 1, 2, 7, 7}, {2, 0, 1}},
        {{4, 4, 6, 0, 1, 2}, {2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> strip;
        ASSERT_TRUE(Stripify(c.triangles.data(), uint32_t(c.triangles.size()), strip));
        EXPECT_EQ(ToVector(strip), c.strip);
    }
    dynamic_array<uint32_t> strip;
    const uint32_t separate[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(Stripify(separate, 6, strip));
    EXPECT_EQ(Expand32(ToVector(strip)), (std::vector<uint32_t>{2, 0, 1, 5, 3, 4}));
    const uint32_t quad[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(Stripify(quad, 6, strip));
    EXPECT_EQ(Expand32(ToVector(strip)), (std::vector<uint32_t>{3, 2, 1, 1, 2, 0}));
}

TEST(Stripify, RefusesWhatItCannotStrip)
{
    dynamic_array<uint32_t> strip;
    strip.push_back(77);
    const uint32_t fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4}; // three triangles on the edge {0, 1}
    EXPECT_FALSE(Stripify(fan, 9, strip));
    EXPECT_EQ(strip.size(), 0u);
    const uint32_t pair[2] = {0, 1};
    EXPECT_FALSE(Stripify(pair, 2, strip));
    EXPECT_FALSE(Stripify(pair, 0, strip));
    // More triangles than 30-bit links can number: refused before any index is read.
    EXPECT_FALSE(Stripify(pair, 3u * ((1u << 30) + 1u), strip));
    const uint32_t degenerate[3] = {3, 3, 4};
    EXPECT_FALSE(Stripify(degenerate, 3, strip));
    EXPECT_EQ(strip.size(), 0u);
}

// A neighbour wound against the strip ends it; both triangles still come out with their own windings.
TEST(Stripify, AnOpposingNeighbourStartsAStripOfItsOwn)
{
    const uint32_t triangles[6] = {0, 1, 2, 1, 2, 3};
    dynamic_array<uint32_t> strip;
    ASSERT_TRUE(Stripify(triangles, 6, strip));
    const std::vector<uint32_t> list = Expand32(ToVector(strip));
    EXPECT_EQ(CanonicalTriangles(list), CanonicalTriangles({0, 1, 2, 1, 2, 3}));
    EXPECT_GT(strip.size(), 4u); // not one four-index strip: joined through degenerate triangles
}

TEST(RadixSort, KeepsItsRanksAndOrdersSignedKeys)
{
    const uint32_t keys[6] = {5, 0xFFFFFFFFu, 3, 0x80000000u, 3, 0};
    RadixSort sorter;
    sorter.Sort(keys, 6, true);
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 6),
              (std::vector<uint32_t>{3, 1, 5, 2, 4, 0}));
    RadixSort unsignedSorter;
    unsignedSorter.Sort(keys, 6, false);
    EXPECT_EQ(std::vector<uint32_t>(unsignedSorter.GetRanks(), unsignedSorter.GetRanks() + 6),
              (std::vector<uint32_t>{5, 2, 4, 0, 3, 1}));
    // A second sort refines the first: equal second keys keep the first order.
    const uint32_t groups[6] = {1, 0, 1, 0, 1, 0};
    sorter.Sort(groups, 6, true);
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 6),
              (std::vector<uint32_t>{3, 1, 5, 2, 4, 0}));
    unsignedSorter.Sort(groups, 6, false);
    EXPECT_EQ(std::vector<uint32_t>(unsignedSorter.GetRanks(), unsignedSorter.GetRanks() + 6),
              (std::vector<uint32_t>{5, 3, 1, 2, 4, 0}));
}

TEST(TriangleAdjacency, LinksSharedEdgesWithTheNeighboursEdgeNumber)
{
    const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Build(triangles, 2));
    EXPECT_EQ(adjacency.GetTriangle(0).links[2], 1u | (0u << 30));
    EXPECT_EQ(adjacency.GetTriangle(1).links[0], 0u | (2u << 30));
    EXPECT_EQ(adjacency.GetTriangle(0).links[0], kNoNeighbour);
    EXPECT_EQ(adjacency.GetTriangle(1).links[2], kNoNeighbour);
}

// Random grid patches, with holes, shuffled triangles, rotated starts and flipped diagonals: the strip
// must expand to exactly the input triangles with their windings.
TEST(Stripify, RandomGridPatchesExpandToTheirOwnTriangles)
{
    std::mt19937 random(1234);
    for (int32_t patch = 0; patch < 200; ++patch)
    {
        const uint32_t width = 1 + random() % 12;
        const uint32_t height = 1 + random() % 12;
        std::vector<Triangle> input;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                if (random() % 10 == 0)
                    continue; // a hole
                const uint32_t a = y * (width + 1) + x;
                const uint32_t b = a + 1;
                const uint32_t c = a + width + 1;
                const uint32_t d = c + 1;
                if (random() & 1)
                {
                    input.push_back({a, c, b});
                    input.push_back({b, c, d});
                }
                else
                {
                    input.push_back({a, d, b});
                    input.push_back({a, c, d});
                }
            }
        if (input.empty())
            continue;
        std::shuffle(input.begin(), input.end(), random);
        std::vector<uint32_t> indices;
        for (const Triangle& t : input)
        {
            const uint32_t r = random() % 3;
            indices.push_back(t[r]);
            indices.push_back(t[(r + 1) % 3]);
            indices.push_back(t[(r + 2) % 3]);
        }
        dynamic_array<uint32_t> strip;
        ASSERT_TRUE(Stripify(indices.data(), uint32_t(indices.size()), strip)) << "patch " << patch;
        const std::vector<uint32_t> list = Expand32(ToVector(strip));
        ASSERT_EQ(CanonicalTriangles(list), CanonicalTriangles(indices)) << "patch " << patch;
        EXPECT_EQ(CountStripTriangles32(strip.data(), strip.size()), input.size());
    }
}
} // namespace
