#include "Runtime/Core/Utility/FourWideBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Four unit cubes (extent 0.5) centred at x = 0, 10, 20 and 30.
FourWideVector3 Centers()
{
    return FourWideVector3{{0, 10, 20, 30}, {0, 0, 0, 0}, {0, 0, 0, 0}};
}
FourWideVector3 Extents()
{
    return FourWideVector3{{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
}

TEST(FourWideBoxes, ExtractWideRecordReadsOneLaneOfEveryField)
{
    std::vector<WideBlock9> blocks(2);
    for (uint32_t block = 0; block < 2; ++block)
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            for (int field = 0; field < 8; ++field)
                blocks[block].fields[field][lane].asFloat = float(100 * (4 * block + lane) + field);
            blocks[block].fields[8][lane].asWord = lane == 2 ? 0x80000000u : 0;
        }
    WideRecord9 record = ExtractWideRecord(blocks.data(), 6);
    for (int field = 0; field < 8; ++field)
        EXPECT_EQ(record.values[field], float(600 + field));
    EXPECT_TRUE(record.flag);
    EXPECT_FALSE(ExtractWideRecord(blocks.data(), 5).flag);
}

TEST(FourWideBoxes, FindsTheFirstListedBoxThatOverlapsAnyOfTheFour)
{
    FourWideVector3 centers = Centers(), extents = Extents();
    const float nan = std::nanf("");
    const BoxListEntry boxes[] = {
        {5, 0, 0, 0.5f, 0.5f, 0.5f},     // between the first two: no overlap
        {nan, 0, 0, 100, 100, 100},      // NaN never overlaps
        {30, 0, 1.5f, 0.5f, 0.5f, 0.5f}, // 1.5 apart on z, extents sum 1
        {31, 0, 0, 0.5f, 0.5f, 0.5f},    // touches only the fourth, on a face
        {0, 0, 0, 1, 1, 1},              // overlaps the first, but comes later
    };
    EXPECT_EQ(FindFirstOverlappingBox(centers, extents, boxes, 5), std::make_pair(true, 3u));
    EXPECT_FALSE(FindFirstOverlappingBox(centers, extents, boxes, 3).first);
    EXPECT_FALSE(FindFirstOverlappingBox(centers, extents, boxes, 0).first);

    // The same box against a NaN among the four centres: only the NaN lane fails.
    centers.x[3] = nan;
    EXPECT_EQ(FindFirstOverlappingBox(centers, extents, boxes, 5), std::make_pair(true, 4u));
}

TEST(FourWideBoxes, EveryAxisMustOverlap)
{
    FourWideVector3 centers = Centers(), extents = Extents();
    for (int axis = 0; axis < 3; ++axis)
    {
        BoxListEntry box = {20, 0, 0, 0.5f, 0.5f, 0.5f};
        // One extent sum apart: touching.
        (&box.centerX)[axis] += 1.0f;
        EXPECT_TRUE(FindFirstOverlappingBox(centers, extents, &box, 1).first) << axis;
        (&box.centerX)[axis] += 0.001f;
        EXPECT_FALSE(FindFirstOverlappingBox(centers, extents, &box, 1).first) << axis;
    }
}
} // namespace
