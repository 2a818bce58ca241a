#include "Runtime/Graphics/Mesh/Tests/GridIndices.h"
#include "Runtime/Graphics/Mesh/TriangleStripifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
using Triangle = std::array<uint32_t, 3>;

// A generator of our own, so the fixtures below are the same with every standard library.
struct FixtureRandom
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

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

// Larger key sets take every kind of pass (from the ranks, pair to pair, into the ranks, the signed top
// byte); the ranks must be a stable sort of the keys, refined over successive calls.
TEST(RadixSort, MatchesAStableSortOverManyPassesAndRefinements)
{
    FixtureRandom random{42};
    struct Case
    {
        uint32_t count;
        uint32_t mask;
        bool signedKeys;
    };
    const Case cases[] = {{1000, 0xFFFFFFFFu, true}, {1003, 0xFFFFFFFFu, false}, {4097, 0x00FF0F0Fu, true},
                          {257, 0x80000003u, true},  {999, 0x0000FF00u, false},  {2, 0xFFFFFFFFu, true}};
    for (const Case& c : cases)
    {
        RadixSort sorter;
        std::vector<uint32_t> expected(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            expected[i] = i;
        for (uint32_t round = 0; round < 3; ++round)
        {
            std::vector<uint32_t> keys(c.count);
            for (uint32_t& key : keys)
                key = (random.Next() ^ (random.Next() << 24)) & c.mask;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](uint32_t a, uint32_t b)
                             { return c.signedKeys ? int32_t(keys[a]) < int32_t(keys[b]) : keys[a] < keys[b]; });
            sorter.Sort(keys.data(), c.count, c.signedKeys);
            ASSERT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + c.count), expected)
                << c.count << " keys, round " << round;
        }
    }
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

namespace
{
// A patch with holes, flipped diagonals, a few triangles wound against the rest and degenerate ones, in
// shuffled order with rotated starts.
std::vector<uint32_t> MakeIrregularIndices(uint32_t width, uint32_t height, uint32_t seed)
{
    FixtureRandom random{seed};
    std::vector<Triangle> triangles;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            if (random.Next() % 9 == 0)
                continue;
            const uint32_t a = y * (width + 1) + x;
            const uint32_t b = a + 1;
            const uint32_t c = a + width + 1;
            const uint32_t d = c + 1;
            const bool reversed = random.Next() % 13 == 0;
            if (random.Next() & 1)
            {
                triangles.push_back(reversed ? Triangle{a, b, c} : Triangle{a, c, b});
                triangles.push_back({b, c, d});
            }
            else
            {
                triangles.push_back({a, d, b});
                triangles.push_back(reversed ? Triangle{a, d, c} : Triangle{a, c, d});
            }
            if (random.Next() % 17 == 0)
                triangles.push_back({a, a, d});
        }
    for (size_t i = triangles.size(); i > 1; --i)
        std::swap(triangles[i - 1], triangles[random.Next() % i]);
    std::vector<uint32_t> indices;
    for (const Triangle& t : triangles)
    {
        const uint32_t r = random.Next() % 3;
        indices.insert(indices.end(), {t[r], t[(r + 1) % 3], t[(r + 2) % 3]});
    }
    return indices;
}

// A closed torus of rings x segments quads with alternating diagonals: no boundary edge at all.
std::vector<uint32_t> MakeTorusIndices(uint32_t rings, uint32_t segments)
{
    std::vector<uint32_t> indices;
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s)
        {
            const uint32_t a = r * segments + s;
            const uint32_t b = r * segments + (s + 1) % segments;
            const uint32_t c = ((r + 1) % rings) * segments + s;
            const uint32_t d = ((r + 1) % rings) * segments + (s + 1) % segments;
            if ((r + s) & 1)
                indices.insert(indices.end(), {a, c, b, b, c, d});
            else
                indices.insert(indices.end(), {a, d, b, a, c, d});
        }
    return indices;
}

uint64_t HashIndices(const dynamic_array<uint32_t>& values)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint32_t value : values)
        for (uint32_t shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((value >> shift) & 0xFF)) * 0x100000001B3ull;
    return hash;
}

// The strips of larger meshes stay exactly what they were when first recorded: start triangles, trial
// order, orientation and joints all change them, so any change to the tracking shows here.
TEST(Stripify, LargerMeshesKeepTheirRecordedStrips)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
        uint32_t length;
        uint64_t hash;
    };
    const Case cases[] = {
        {"grid 50 x 100", MakeGridIndices<std::vector<uint32_t>>(50, 100), 10199, 0x84573218380E68FCull},
        {"grid 7 x 3", MakeGridIndices<std::vector<uint32_t>>(7, 3), 52, 0x13C40EC9C48D336Dull},
        {"irregular 40 x 30", MakeIrregularIndices(40, 30, 7), 4551, 0x91D22A3948E17E84ull},
        {"irregular 9 x 11", MakeIrregularIndices(9, 11, 99), 375, 0xF4229F05906E349Bull},
        {"torus 24 x 36", MakeTorusIndices(24, 36), 2614, 0x2EACF1A65039D8A7ull},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> strip;
        ASSERT_TRUE(Stripify(c.indices.data(), uint32_t(c.indices.size()), strip)) << c.name;
        EXPECT_EQ(strip.size(), c.length) << c.name;
        EXPECT_EQ(HashIndices(strip), c.hash) << c.name;
        std::vector<uint32_t> drawn;
        for (size_t i = 0; i + 2 < c.indices.size(); i += 3)
            if (c.indices[i] != c.indices[i + 1] && c.indices[i] != c.indices[i + 2] &&
                c.indices[i + 1] != c.indices[i + 2])
                drawn.insert(drawn.end(), c.indices.begin() + i, c.indices.begin() + i + 3);
        EXPECT_EQ(CanonicalTriangles(Expand32(ToVector(strip))), CanonicalTriangles(drawn)) << c.name;
    }
}
} // namespace
