#include "Runtime/Core/Utility/VoxelPlaneCache.h"

#include "Runtime/Core/Utility/CityHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace
{
struct V3
{
    float v[3];
};

struct Plane
{
    V3 first;
    V3 second;
    uint32_t word0;
    uint32_t word1;
};

Plane MakePlane(float seed)
{
    return Plane{{{seed, seed + 1, seed + 2}}, {{-seed, 0.5f, 7}}, uint32_t(seed * 10), 99};
}

void Store(VoxelPlaneCache& cache, V3 position, V3 direction, const Plane& plane)
{
    EXPECT_TRUE(cache.Store(position.v, direction.v, plane.first.v, plane.second.v, plane.word0, plane.word1, 1.0f));
}

bool Find(const VoxelPlaneCache& cache, V3 position, V3 direction, Plane& plane)
{
    return cache.Find(position.v, direction.v, plane.first.v, plane.second.v, plane.word0, plane.word1, 1.0f);
}

void ExpectSame(const Plane& a, const Plane& b)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Plane)), 0);
}

TEST(VoxelPlaneCache, CellsAreFourTimesAsTallAndFloorDownwards)
{
    auto cell = [](float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        VoxelPlaneCache::Cell c = VoxelPlaneCache::CellOf(p, 1.0f);
        return std::make_tuple(c.x, c.y, c.z);
    };
    EXPECT_EQ(cell(0.5f, 3.9f, 0.5f), std::make_tuple(0, 0, 0));
    EXPECT_EQ(cell(0.5f, 4.1f, 0.5f), std::make_tuple(0, 1, 0));
    EXPECT_EQ(cell(0.5f, 0.1f, 0.5f), std::make_tuple(0, 0, 0));
    EXPECT_EQ(cell(-0.5f, -0.5f, -1.0f), std::make_tuple(-1, -1, -1));

    // NaN and values past the 32-bit range follow a fixed rule.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(cell(nan, inf, -inf), std::make_tuple(0, 0x7FFFFFFF, int32_t(0x80000000u)));
    EXPECT_EQ(cell(3e9f, -3e9f * 4, 2147483520.0f), std::make_tuple(0x7FFFFFFF, int32_t(0x80000000u), 2147483520));
}

TEST(VoxelPlaneCache, DirectionIndexByLargestMagnitude)
{
    struct Case
    {
        V3 direction;
        uint32_t index;
    };
    const Case cases[] = {
        {{{1, 1, 0}}, 0}, {{{-1, 1, 0}}, 1}, {{{0, 2, 2}}, 2}, {{{0, -2, 1}}, 3},
        {{{0, 1, 2}}, 4}, {{{1, 0, -2}}, 5}, {{{0, 0, 0}}, 1}, {{{-0.0f, 0, 0}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxelPlaneCache::DirectionIndex(c.direction.v), c.index)
            << c.direction.v[0] << " " << c.direction.v[1] << " " << c.direction.v[2];
}

TEST(VoxelPlaneCache, KeyIsTheCellHashWithTheDirectionXoredIn)
{
    const int32_t cell[3] = {-1, 2, 3};
    uint64_t hash = CityHash64(cell, 12);
    EXPECT_EQ(VoxelPlaneCache::KeyOf({-1, 2, 3}, 0), hash);
    EXPECT_EQ(VoxelPlaneCache::KeyOf({-1, 2, 3}, 5), hash ^ 5);
}

TEST(VoxelPlaneCache, EntriesAreSharedByCellAndDirection)
{
    VoxelPlaneCache cache;
    Plane plane = MakePlane(1), other = MakePlane(2), found{};
    EXPECT_FALSE(Find(cache, {{0.5f, 3.9f, 0.5f}}, {{1, 0, 0}}, found));

    Store(cache, {{0.5f, 3.9f, 0.5f}}, {{1, 0, 0}}, plane);
    ASSERT_TRUE(Find(cache, {{0.1f, 0.1f, 0.9f}}, {{5, 1, 1}}, found));
    ExpectSame(found, plane);

    Plane untouched = MakePlane(42), probe = untouched;
    EXPECT_FALSE(Find(cache, {{0.5f, 4.1f, 0.5f}}, {{1, 0, 0}}, probe));
    EXPECT_FALSE(Find(cache, {{0.5f, 3.9f, 0.5f}}, {{-1, 0, 0}}, probe));
    ExpectSame(probe, untouched);

    Store(cache, {{0.5f, 3.9f, 0.5f}}, {{-1, 0, 0}}, other);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    // Replacing keeps the count.
    Store(cache, {{0.7f, 2.0f, 0.2f}}, {{1, 0.5f, 0}}, other);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    ASSERT_TRUE(Find(cache, {{0.5f, 3.9f, 0.5f}}, {{1, 0, 0}}, found));
    ExpectSame(found, other);
}

TEST(VoxelPlaneCache, GrowsPast16KeysAndFindsEveryRecord)
{
    VoxelPlaneCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    for (int i = 0; i < 16; ++i)
        Store(cache, {{float(i), 0, 0}}, {{0, 0, 1}}, MakePlane(float(i)));
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    Store(cache, {{16, 0, 0}}, {{0, 0, 1}}, MakePlane(16));
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    for (int i = 0; i <= 16; ++i)
    {
        Plane found{};
        ASSERT_TRUE(Find(cache, {{float(i) + 0.5f, 1, 0.5f}}, {{0, 0, 1}}, found)) << i;
        ExpectSame(found, MakePlane(float(i)));
    }
}

// The cell at the far corner of the range hashes to the map's empty marker and the zero cell to what
// would have been its deleted marker: both must be ordinary entries.
TEST(VoxelPlaneCache, ReservedKeysOfTheMapAreOrdinaryCells)
{
    VoxelPlaneCache cache;
    const float huge = 1e30f;
    Store(cache, {{huge, huge, huge}}, {{1, 0, 0}}, MakePlane(1));
    Store(cache, {{0.5f, 0.5f, 0.5f}}, {{1, 0, 0}}, MakePlane(2));
    Store(cache, {{huge, huge, huge}}, {{-1, 0, 0}}, MakePlane(3));
    Store(cache, {{std::nanf(""), 0, 0}}, {{0, 1, 0}}, MakePlane(4));
    EXPECT_EQ(cache.GetEntryCount(), 4u);
    for (int i = 0; i < 40; ++i)
        Store(cache, {{float(i + 3), 8, -4}}, {{0, 1, 0}}, MakePlane(float(i + 10)));

    Plane found{};
    ASSERT_TRUE(Find(cache, {{huge, huge, huge}}, {{1, 0, 0}}, found));
    ExpectSame(found, MakePlane(1));
    ASSERT_TRUE(Find(cache, {{0.1f, 0.1f, 0.1f}}, {{1, 0, 0}}, found));
    ExpectSame(found, MakePlane(2));
    ASSERT_TRUE(Find(cache, {{huge, huge, huge}}, {{-1, 0, 0}}, found));
    ExpectSame(found, MakePlane(3));
    ASSERT_TRUE(Find(cache, {{0.2f, 0.2f, 0.2f}}, {{0, 1, 0}}, found));
    ExpectSame(found, MakePlane(4));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Find(cache, {{float(i + 3), 8, -4}}, {{0, 1, 0}}, found)) << i;
    EXPECT_EQ(cache.GetEntryCount(), 44u);
}
} // namespace
