#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Geometry/BoundsUtility.h"
#include "Runtime/Math/Geometry/FrustumGeometry.h"

namespace
{
const Vector3f kDeviceCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

void PerspectiveCorners(float fov, float zNear, float zFar, Vector3f out[8])
{
    Matrix4x4f projection, inverse;
    projection.MakePerspective(fov, 1.0f, zNear, zFar);
    ASSERT_TRUE(InvertMatrixGeneral(projection, inverse));
    CalculateFrustumCorners(inverse, out);
}

float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b);
}
} // namespace

TEST(FrustumGeometry, CornersOfTheIdentityAreTheDeviceCube)
{
    Vector3f corners[8];
    CalculateFrustumCorners(Matrix4x4f::identity, corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], kDeviceCorners[i]) << i;

    // w = z + 1 vanishes on the near face: those corners go to the origin.
    const Matrix4x4f m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1);
    CalculateFrustumCorners(m, corners);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], Vector3f::zero) << i;
    EXPECT_EQ(corners[6], Vector3f(0.5f, 0.5f, 0.5f));
}

TEST(FrustumGeometry, PerspectiveCornersLieOnTheClipPlanes)
{
    Vector3f corners[8];
    PerspectiveCorners(90.0f, 1.0f, 10.0f, corners);
    EXPECT_NEAR(corners[0].x, -1.0f, 1e-4f);
    EXPECT_NEAR(corners[0].z, -1.0f, 1e-4f);
    EXPECT_NEAR(corners[6].x, 10.0f, 1e-3f);
    EXPECT_NEAR(corners[6].y, 10.0f, 1e-3f);
    EXPECT_NEAR(corners[6].z, -10.0f, 1e-3f);
}

TEST(FrustumGeometry, SliceFrustumCorners)
{
    Vector3f corners[8], sliced[8];
    PerspectiveCorners(60.0f, 0.5f, 20.0f, corners);
    SliceFrustumCorners(corners, 0.0f, 1.0f, sliced);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sliced[i], corners[i]) << i;

    SliceFrustumCorners(kDeviceCorners, 0.25f, 0.5f, sliced);
    EXPECT_EQ(sliced[1], Vector3f(1, -1, -0.5f));
    EXPECT_EQ(sliced[5], Vector3f(1, -1, 0.0f));
}

TEST(FrustumGeometry, BoundingSphereOfAShortWideFrustumIsTheFarDiagonal)
{
    Vector3f corners[8];
    PerspectiveCorners(120.0f, 1.0f, 2.0f, corners);
    const Sphere sphere = FrustumBoundingSphere(corners);
    const Vector3f farCenter = (corners[5] + corners[7]) * 0.5f;
    EXPECT_EQ(sphere.center, farCenter);
    EXPECT_FLOAT_EQ(sphere.radius, Distance(corners[5], corners[7]) * 0.5f);
}

TEST(FrustumGeometry, BoundingSphereOfALongFrustumPassesThroughFourCorners)
{
    Vector3f corners[8];
    PerspectiveCorners(60.0f, 1.0f, 100.0f, corners);
    const Sphere sphere = FrustumBoundingSphere(corners);
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(Distance(sphere.center, corners[i]), sphere.radius, sphere.radius * 1e-3f) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(Distance(sphere.center, corners[i]), sphere.radius * 1.001f) << i;
}

TEST(FrustumGeometry, BoundingSphereOfAFlatFrustumStaysFinite)
{
    // Corners 0, 3, 5, 7 all in the plane z = 0, and neither diagonal sphere holds the other pair.
    Vector3f corners[8];
    for (int i = 0; i < 4; ++i)
    {
        corners[i] = Vector3f(-1, kDeviceCorners[i].y, 0);
        corners[i + 4] = Vector3f(10, kDeviceCorners[i].y, 0);
    }
    EXPECT_FALSE(std::isfinite(SphereFromFourPoints(corners[0], corners[3], corners[5], corners[7]).radius) &&
                 std::isfinite(SphereFromFourPoints(corners[0], corners[3], corners[5], corners[7]).center.x));
    const Sphere sphere = FrustumBoundingSphere(corners);
    ASSERT_TRUE(std::isfinite(sphere.radius));
    EXPECT_EQ(sphere.center, Vector3f(4.5f, 0, 0));
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Distance(sphere.center, corners[i]), sphere.radius * 1.0001f) << i;
}

TEST(FrustumGeometry, SphereFromFourPoints)
{
    const Vector3f c(1, 2, 3);
    const Sphere sphere = SphereFromFourPoints(c + Vector3f(2, 0, 0), c + Vector3f(0, 2, 0), c + Vector3f(0, 0, 2),
                                               c + Vector3f(-2, 0, 0));
    EXPECT_NEAR(sphere.center.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sphere.center.y, 2.0f, 1e-4f);
    EXPECT_NEAR(sphere.center.z, 3.0f, 1e-4f);
    EXPECT_NEAR(sphere.radius, 2.0f, 1e-4f);
}

TEST(FrustumGeometry, SpotLightVolumes)
{
    Matrix4x4f light;
    light.MakeTranslation(Vector3f(0, 5, 0));
    Vector3f pyramid[5];
    CalculateSpotLightPyramid(2.0f, 1.0f, light, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(0, 5, 0));
    EXPECT_EQ(pyramid[1], Vector3f(-2, 3, 2));
    EXPECT_EQ(pyramid[2], Vector3f(2, 3, 2));
    EXPECT_EQ(pyramid[3], Vector3f(2, 7, 2));
    EXPECT_EQ(pyramid[4], Vector3f(-2, 7, 2));

    // Through the apex and the far rim (radius 2 at distance 2 along z).
    const Sphere sphere = SpotLightBoundingSphere(2.0f, 1.0f, light);
    EXPECT_EQ(sphere.center, Vector3f(0, 5, 2));
    EXPECT_EQ(sphere.radius, 2.0f);
    EXPECT_FLOAT_EQ(Distance(sphere.center, Vector3f(2, 5, 2)), sphere.radius);
}

TEST(FrustumGeometry, ClipPolygonByPlane)
{
    const Plane keepPositiveX(Vector3f(1, 0, 0), 0.0f);
    const Vector3f triangle[3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    Vector3f out[8], edges[8];
    uint8_t outCount = 0, edgeCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, keepPositiveX, outCount, out, 8, edgeCount, edges, 8));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(out[0], triangle[1]);
    EXPECT_EQ(out[1], triangle[2]);
    EXPECT_EQ(out[2], triangle[0]);
    EXPECT_EQ(edgeCount, 0);

    const Vector3f behind[3] = {{-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}};
    EXPECT_FALSE(ClipPolygonByPlane(3, behind, keepPositiveX, outCount, out, 8, edgeCount, edges, 8));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(2, triangle, keepPositiveX, outCount, out, 8, edgeCount, edges, 8));

    // A square across the plane: two crossings, appended after the edge points already there.
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    edgeCount = 1;
    ASSERT_TRUE(ClipPolygonByPlane(4, square, keepPositiveX, outCount, out, 8, edgeCount, edges, 8));
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], Vector3f(1, -1, 0));
    EXPECT_EQ(out[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out[3], Vector3f(0, 1, 0));
    ASSERT_EQ(edgeCount, 3);
    EXPECT_EQ(edges[1], Vector3f(0, -1, 0));
    EXPECT_EQ(edges[2], Vector3f(0, 1, 0));
}

#ifdef NDEBUG
TEST(FrustumGeometry, ClipPolygonByPlaneNeverWritesPastItsBuffers)
{
    const Plane keepAll(Vector3f(1, 0, 0), 100.0f);
    const Plane keepPositiveX(Vector3f(1, 0, 0), 0.0f);
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Vector3f sentinel(7, 7, 7);
    Vector3f out[4] = {sentinel, sentinel, sentinel, sentinel};
    Vector3f edges[2] = {sentinel, sentinel};
    uint8_t outCount = 0, edgeCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(4, square, keepAll, outCount, out, 2, edgeCount, edges, 2));
    EXPECT_EQ(outCount, 2);
    EXPECT_EQ(out[2], sentinel);

    edgeCount = 1;
    EXPECT_TRUE(ClipPolygonByPlane(4, square, keepPositiveX, outCount, out, 4, edgeCount, edges, 2));
    EXPECT_EQ(edgeCount, 2);
    EXPECT_EQ(edges[0], sentinel);
    EXPECT_EQ(edges[1], Vector3f(0, -1, 0));
}
#else
TEST(FrustumGeometryDeathTest, ClipPolygonByPlaneAssertsWhenItsBufferIsFull)
{
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Vector3f out[4], edges[2];
    uint8_t outCount = 0, edgeCount = 0;
    EXPECT_DEATH(ClipPolygonByPlane(4, square, Plane(Vector3f(1, 0, 0), 100.0f), outCount, out, 2, edgeCount, edges, 2),
                 "geometry buffer full");
}
#endif

TEST(FrustumGeometry, ProjectClippedPolygonsBounds)
{
    BoundsMinMax bounds(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    ProjectClippedPolygonsBounds(nullptr, nullptr, 0, Plane(Vector3f(0, 0, 1), 0), Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, -1, -5));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 1, 5));

    // Two squares through a perspective divide by w = z; the plane z >= 1 cuts the second in half.
    const Matrix4x4f divideByZ(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    const Vector3f vertices[8] = {{-1, -1, 2},  {1, -1, 2},      {1, 1, 2},          {-1, 1, 2},
                                  {0, 0, 0.5f}, {0.5f, 0, 1.5f}, {0.5f, 0.2f, 1.5f}, {0, 0.2f, 0.5f}};
    const uint8_t counts[2] = {4, 4};
    bounds = BoundsMinMax::empty;
    ProjectClippedPolygonsBounds(vertices, counts, 2, Plane(Vector3f(0, 0, 1), -1.0f), divideByZ, bounds);
    EXPECT_FLOAT_EQ(bounds.m_Min.x, -0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Max.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Max.y, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Min.z, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Max.z, 1.0f);
}

TEST(FrustumGeometry, CalculatePointsAABB)
{
    const AABB none = CalculatePointsAABB(Matrix4x4f::identity, nullptr, 0);
    EXPECT_EQ(none.m_Center, Vector3f::zero);
    EXPECT_EQ(none.m_Extent, Vector3f::infinity);

    const Vector3f one(1, 2, 3);
    const AABB single = CalculatePointsAABB(Matrix4x4f::identity, &one, 1);
    EXPECT_EQ(single.m_Center, one);
    EXPECT_EQ(single.m_Extent, Vector3f::zero);

    const Vector3f points[3] = {{0, 0, 0}, {2, -2, 1}, {1, 4, -1}};
    Matrix4x4f move;
    move.MakeTranslation(Vector3f(10, 0, 0));
    const AABB moved = CalculatePointsAABB(move, points, 3);
    EXPECT_EQ(moved.m_Center, Vector3f(11, 1, 0));
    EXPECT_EQ(moved.m_Extent, Vector3f(1, 3, 1));
}

TEST(FrustumGeometry, CasterHullMissingTheFrustumIsEmpty)
{
    Vector3f points[kFrustumCasterHullMaxPoints];
    const BoundsMinMax far(Vector3f(50, 50, 50), Vector3f(60, 60, 60));
    EXPECT_EQ(
        CalculateFrustumCasterHullPoints(kDeviceCorners, Vector3f(0, -1, 0), far, points, kFrustumCasterHullMaxPoints),
        0);
}

TEST(FrustumGeometry, CasterHullAppendsToTheArray)
{
    dynamic_array<Vector3f> hull;
    hull.push_back(Vector3f(42, 42, 42));
    const BoundsMinMax far(Vector3f(50, 50, 50), Vector3f(60, 60, 60));
    ASSERT_TRUE(CalculateFrustumCasterHull(kDeviceCorners, Vector3f(0, -1, 0), far, hull));
    EXPECT_EQ(hull.size(), 1u);

    const BoundsMinMax casters(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    ASSERT_TRUE(CalculateFrustumCasterHull(kDeviceCorners, Vector3f(0, -1, 0), casters, hull));
    Vector3f points[kFrustumCasterHullMaxPoints];
    const int count = CalculateFrustumCasterHullPoints(kDeviceCorners, Vector3f(0, -1, 0), casters, points,
                                                       kFrustumCasterHullMaxPoints);
    ASSERT_EQ(hull.size(), 1u + uint32_t(count));
    EXPECT_EQ(hull[0], Vector3f(42, 42, 42));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(hull[1 + i], points[i]) << i;
}

TEST(FrustumGeometry, CasterHullOfAFrustumInsideTheCasters)
{
    // Light shining down -y: every frustum point is followed by its projection up to the top face.
    Vector3f points[kFrustumCasterHullMaxPoints];
    const BoundsMinMax casters(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    const int count = CalculateFrustumCasterHullPoints(kDeviceCorners, Vector3f(0, -1, 0), casters, points,
                                                       kFrustumCasterHullMaxPoints);
    ASSERT_EQ(count, 48); // 6 faces of 4 vertices, each with its exit point
    for (int i = 0; i < count; i += 2)
    {
        EXPECT_EQ(std::fabs(points[i].x), 1.0f);
        EXPECT_EQ(points[i + 1], Vector3f(points[i].x, 5, points[i].z));
    }
}

TEST(FrustumGeometry, CasterHullIsCutByTheCasterBounds)
{
    // The bounds keep only x >= 0 of the cube: the hull points span x in 0..1 and cover the cut face.
    Vector3f points[kFrustumCasterHullMaxPoints];
    const BoundsMinMax casters(Vector3f(0, -5, -5), Vector3f(5, 5, 5));
    const int count = CalculateFrustumCasterHullPoints(kDeviceCorners, Vector3f(0, 0, 1), casters, points,
                                                       kFrustumCasterHullMaxPoints);
    ASSERT_GT(count, 0);
    bool sawCutFace = false, sawExit = false;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE(BoundsMinMaxContainsPoint(casters, points[i])) << i;
        sawCutFace |= points[i].x == 0.0f && std::fabs(points[i].y) == 1.0f;
        sawExit |= points[i].z == -5.0f;
    }
    EXPECT_TRUE(sawCutFace);
    EXPECT_TRUE(sawExit);
}
