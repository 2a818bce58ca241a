#include <gtest/gtest.h>

#include "Runtime/Math/Geometry/AreaUtility.h"

namespace
{
// Corner i at (bit 1, bit 2, bit 0) of i.
void UnitCube(Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(float((i >> 1) & 1), float((i >> 2) & 1), float(i & 1));
}
} // namespace

TEST(AreaUtility, TriangleAreas)
{
    EXPECT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)), -0.5f);
    EXPECT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)), 0.5f);
    const Vector3f triangle[3] = {{0, 0, 7}, {0, 2, 7}, {2, 0, 7}};
    EXPECT_EQ(SignedTriangleArea2D(triangle), 2.0f);

    EXPECT_EQ(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)), 2.0f);
    EXPECT_EQ(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(3, 3, 3)), 0.0f);
}

TEST(AreaUtility, ProjectedBoxAreas)
{
    Vector3f cube[8];
    UnitCube(cube);
    EXPECT_EQ(ProjectedBoxArea(cube), 2.0f);

    // With a = 0, b = 1 the scale is c; the area grows by c squared.
    EXPECT_FLOAT_EQ(ScaledBoxArea(cube, 0.0f, 1.0f, 3.0f), 18.0f);
    const Vector3f triangle[3] = {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}};
    EXPECT_FLOAT_EQ(ScaledTriangleArea(triangle, 0.0f, 1.0f, 2.0f), 8.0f);

    // Perspective scale at 90 degrees (cotangent 1) with z1 = 1, z2 = 3 (A = 2, B = 3) and screen 2:
    // a corner at length L scales by 1 / (2L + 3).
    const Vector3f far[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_NEAR(PerspectiveTriangleArea(far, 90.0f, 1.0f, 3.0f, 2.0f), 0.5f / 25.0f, 1e-6f);
    Vector3f scaledCube[8];
    for (int i = 0; i < 8; ++i)
        scaledCube[i] = cube[i];
    EXPECT_GT(PerspectiveBoxArea(scaledCube, 90.0f, 1.0f, 3.0f, 2.0f), 0.0f);
}

TEST(AreaUtility, TriangleViewWeight)
{
    // Unit right triangle seen head-on from distance 2 above its centroid, field of view 90 degrees:
    // area 0.5, sin(45)^2 = 0.5, facing term 1, falloff 1 / 2.
    const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector3f viewer(1.0f / 3.0f, 1.0f / 3.0f, 2.0f);
    EXPECT_NEAR(TriangleViewWeight(triangle, 90.0f, 1.0f, 1.0f, viewer), 0.125f, 1e-6f);
    // Seen edge-on, it weighs nothing.
    EXPECT_NEAR(TriangleViewWeight(triangle, 90.0f, 1.0f, 1.0f, Vector3f(5, 1.0f / 3.0f, 0)), 0.0f, 1e-7f);
}

TEST(AreaUtility, ClipPolygonFrontOfPlane)
{
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    uint8_t classes[4];
    Vector3f out[8];
    const Plane x0(Vector3f(1, 0, 0), 0.0f);
    ASSERT_EQ(ClipPolygonFrontOfPlane(4, square, x0, classes, out), 4);
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], Vector3f(1, -1, 0));
    EXPECT_EQ(out[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out[3], Vector3f(0, 1, 0));
    EXPECT_EQ(classes[0], 255);
    EXPECT_EQ(classes[1], 1);

    // Points within 0.001 of the plane count as on it: nothing is behind, so all are copied.
    const Vector3f flat[3] = {{0.0005f, 0, 0}, {-0.0005f, 1, 0}, {0, 0, 1}};
    ASSERT_EQ(ClipPolygonFrontOfPlane(3, flat, x0, classes, out), 3);
    EXPECT_EQ(classes[0], 0);
    EXPECT_EQ(out[1], flat[1]);

    const Plane xMinus5(Vector3f(1, 0, 0), -5.0f);
    EXPECT_EQ(ClipPolygonFrontOfPlane(4, square, xMinus5, classes, out), 0);
    EXPECT_EQ(ClipPolygonFrontOfPlane(0, square, x0, classes, out), 0);

    // A concave polygon cut across both of its lobes.
    const Vector3f ushape[8] = {{-2, 0, 0}, {2, 0, 0},  {2, 3, 0},  {1, 3, 0},
                                {1, 1, 0},  {-1, 1, 0}, {-1, 3, 0}, {-2, 3, 0}};
    const Plane y2(Vector3f(0, -1, 0), 2.0f); // keeps y <= 2
    Vector3f cut[16];
    uint8_t classes8[8];
    EXPECT_EQ(ClipPolygonFrontOfPlane(8, ushape, y2, classes8, cut), 8);
    EXPECT_EQ(cut[0], Vector3f(-2, 2, 0));
    EXPECT_EQ(cut[4], Vector3f(1, 2, 0));
}
