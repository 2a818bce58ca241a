#include "Runtime/AI/NavMeshGeometryXZ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Vertex
{
    int32_t x, y, z, flags;
};
static_assert(sizeof(Vertex) == 16);

const int32_t* Words(const Vertex& v)
{
    return &v.x;
}
} // namespace

TEST(NavMeshGeometryXZ, ProjectionIntervalUsesOnlyXAndZ)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        Vector3f axis;
        float min, max;
    };
    const std::vector<Case> cases = {
        {"one point", {{2, 7, 3}}, {1, 0, 2}, 8, 8},
        {"axis y ignored", {{2, 7, 3}, {-1, 0, 1}, {0, 5, -2}}, {1, 1e30f, 2}, -4, 8},
        {"point y ignored", {{2, kNaN, 3}, {-1, 1e30f, 1}, {0, -1e30f, -2}}, {1, 0, 2}, -4, 8},
        {"NaN projection changes neither", {{1, 0, 0}, {kNaN, 0, 0}, {3, 0, 0}, {-2, 0, kNaN}}, {1, 0, 0}, 1, 3},
        {"negative axis", {{1, 0, 0}, {4, 0, 0}}, {-1, 0, 0}, -4, -1},
    };
    for (const Case& c : cases)
    {
        float min = 123, max = -123;
        ProjectPolygonXZ(min, max, c.axis, c.points.data(), int32_t(c.points.size()));
        EXPECT_EQ(min, c.min) << c.name;
        EXPECT_EQ(max, c.max) << c.name;
    }
}

TEST(NavMeshGeometryXZ, IsBetweenDecidesByXExceptOnVerticalSegments)
{
    struct Case
    {
        const char* name;
        Vertex a, b, c;
        bool between;
    };
    const Case cases[] = {
        {"a = b, equal z, far x", {3, 0, 5, 0}, {3, 0, 5, 0}, {-900, 4, 5, 0}, true},
        {"a = b, other z", {3, 0, 5, 0}, {3, 0, 5, 0}, {3, 0, 6, 0}, false},
        {"vertical, inside by z", {2, 0, 10, 0}, {2, 0, 0, 0}, {2, 0, 4, 0}, true},
        {"vertical, end point", {2, 0, 10, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}, true},
        {"vertical, beyond by z", {2, 0, 10, 0}, {2, 0, 0, 0}, {2, 0, 11, 0}, false},
        {"sloped, inside by x, either order", {8, 0, 4, 0}, {0, 0, 0, 0}, {6, 0, 3, 0}, true},
        {"sloped, beyond by x", {0, 0, 0, 0}, {8, 0, 4, 0}, {10, 0, 5, 0}, false},
        {"not collinear", {0, 0, 0, 0}, {8, 0, 4, 0}, {4, 0, 3, 0}, false},
        {"y never matters", {0, 5, 0, 0}, {8, -7, 4, 0}, {4, 99, 2, 0}, true},
        // 32-bit products would wrap the area 2^32 to 0 and call this collinear.
        {"large, not collinear", {0, 0, 0, 0}, {65536, 0, 0, 0}, {10, 0, 65536, 0}, false},
        {"large, collinear", {-2000000000, 0, -2000000000, 0}, {2000000000, 0, 2000000000, 0}, {7, 0, 7, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBetweenXZ(Words(c.a), Words(c.b), Words(c.c)), c.between) << c.name;
}

TEST(NavMeshGeometryXZ, AreaIsExactForAnyCoordinates)
{
    const Vertex a{0, 0, 0, 0}, b{65536, 0, 0, 0}, c{10, 0, 65536, 0};
    EXPECT_EQ(AreaXZ(Words(a), Words(b), Words(c)), int64_t(1) << 32);
    EXPECT_EQ(AreaXZ(Words(a), Words(c), Words(b)), -(int64_t(1) << 32));
    const Vertex far0{-2147483647, 0, 2147483647, 0}, far1{2147483647, 0, -2147483647, 0}, o{0, 0, 1, 0};
    // At the edge of the 32-bit path and just beyond it: 32767 * -32767, and that minus 32767.
    const Vertex edge0{-16384, 0, 16383, 0}, edge1{16383, 0, -16384, 0}, corner{-16384, 0, -16384, 0},
        outside{-16385, 0, -16384, 0};
    EXPECT_EQ(AreaXZ(Words(edge0), Words(edge1), Words(corner)), -1073676289);
    EXPECT_EQ(AreaXZ(Words(edge0), Words(edge1), Words(outside)), -1073709056);
    // 2M(1 - M) + 2M * M = 2M for M = 2^31 - 1, with intermediate products near 2^63.
    EXPECT_EQ(AreaXZ(Words(far0), Words(far1), Words(o)), int64_t(2) * 2147483647);
}

TEST(NavMeshGeometryXZ, SegmentCrossesContourAtAnyScale)
{
    struct Case
    {
        const char* name;
        Vertex d0, d1;
        int32_t i;
        bool crosses;
    };
    // A square of side 10; the flag words and y never matter.
    const Case cases[] = {
        {"through edge 0", {5, 0, -5, 0}, {5, 0, 5, 0}, -1, true},
        {"through edge 0, edge skipped by its start", {5, 0, -5, 0}, {5, 0, 5, 0}, 0, false},
        {"through edge 0, edge skipped by its end", {5, 0, -5, 0}, {5, 0, 5, 0}, 1, false},
        {"through edge 0, other vertex skipped", {5, 0, -5, 0}, {5, 0, 5, 0}, 2, true},
        {"touches only at a vertex equal to d0", {0, 0, 0, 0}, {-5, 0, -5, 0}, -1, false},
        {"diagonal between two vertices", {0, 0, 0, 0}, {10, 0, 10, 0}, -1, false},
        {"through a vertex that is no end", {-5, 0, 5, 0}, {5, 0, -5, 0}, -1, true},
        {"along an edge", {2, 0, 0, 0}, {8, 0, 0, 0}, -1, true},
        {"ends on an edge", {5, 0, 5, 0}, {5, 0, 0, 0}, -1, true},
        {"inside, touching nothing", {2, 0, 2, 0}, {8, 0, 7, 0}, -1, false},
        {"outside, touching nothing", {-1, 0, -1, 0}, {-1, 0, 20, 0}, -1, false},
    };
    for (int32_t scale : {1, 100000})
    {
        std::vector<Vertex> square = {{0, 3, 0, 7}, {10, -3, 0, 0}, {10, 9, 10, 1}, {0, 0, 10, 0}};
        for (Vertex& v : square)
        {
            v.x *= scale;
            v.z *= scale;
        }
        for (Case c : cases)
        {
            for (Vertex* d : {&c.d0, &c.d1})
            {
                d->x *= scale;
                d->z *= scale;
            }
            EXPECT_EQ(SegmentCrossesContour(Words(c.d0), Words(c.d1), c.i, 4, Words(square[0])), c.crosses)
                << c.name << " at scale " << scale;
        }
    }
}
