#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Geometry/BoundsUtility.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Matrix4x4f RotationZ90()
{
    return Matrix4x4f(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
} // namespace

TEST(BoundsUtility, ClosestPointInsideIsThePointItselfAtDistanceZero)
{
    const Vector3f inside(0.3f, -0.7f, 0.1f);
    Vector3f closest;
    float sqrDistance = -1.0f;
    ClosestPointOnAABB(inside, AABB(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1, 1, 1)), closest, sqrDistance);
    EXPECT_EQ(closest, inside);
    EXPECT_EQ(sqrDistance, 0.0f);

    ClosestPointOnAABB(Vector3f(3, 0, 0), kUnitBox, closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(1, 0, 0));
    EXPECT_EQ(sqrDistance, 4.0f);

    ClosestPointOnAABB(Vector3f(-2, 3, 0.5f), kUnitBox, closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(-1, 1, 0.5f));
    EXPECT_EQ(sqrDistance, 5.0f);
}

TEST(BoundsUtility, ContainmentIncludesFaces)
{
    EXPECT_TRUE(AABBContainsPoint(kUnitBox, Vector3f(1, 1, 1)));
    EXPECT_TRUE(AABBContainsPoint(kUnitBox, Vector3f(-1, 0, 1)));
    EXPECT_FALSE(AABBContainsPoint(kUnitBox, Vector3f(1.0001f, 0, 0)));
    EXPECT_TRUE(BoundsMinMaxContainsPoint(BoundsMinMax(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), Vector3f(1, 2, 3)));
    EXPECT_FALSE(BoundsMinMaxContainsPoint(BoundsMinMax(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), Vector3f(0, -0.1f, 0)));

    EXPECT_TRUE(kUnitBox.IsInside(kUnitBox));
    EXPECT_TRUE(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)).IsInside(kUnitBox));
    EXPECT_FALSE(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)).IsInside(kUnitBox));
}

TEST(BoundsUtility, SqrDistancePointAABB)
{
    EXPECT_EQ(SqrDistancePointAABB(kUnitBox, Vector3f(2, 2, 2)), 3.0f);
    EXPECT_EQ(SqrDistancePointAABB(kUnitBox, Vector3f(0.5f, -1, 0)), 0.0f);
    EXPECT_EQ(SqrDistancePointAABB(AABB(Vector3f(10, 0, 0), Vector3f(1, 2, 3)), Vector3f(10, -5, 0)), 9.0f);
}

TEST(BoundsUtility, CornerOrders)
{
    Vector3f corners[8];
    AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)).GetCorners(corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    EXPECT_EQ(corners[1], Vector3f(2, 0, 0));
    EXPECT_EQ(corners[2], Vector3f(0, 4, 0));
    EXPECT_EQ(corners[4], Vector3f(0, 0, 6));
    EXPECT_EQ(corners[7], Vector3f(2, 4, 6));

    BoundsMinMax(Vector3f(0, 0, 0), Vector3f(1, 2, 3)).GetCorners(corners);
    const Vector3f expected[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0},
                                  {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
}

TEST(BoundsUtility, TransformAABBAffineRotatesAndScales)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    const AABB rotated = TransformAABBAffine(box, RotationZ90());
    ExpectNear(rotated.m_Center, Vector3f(-2, 1, 3));
    ExpectNear(rotated.m_Extent, Vector3f(2, 1, 3));

    Matrix4x4f scale;
    scale.MakeScale(Vector3f(2, 2, 2));
    const AABB scaled = TransformAABBAffine(box, scale);
    EXPECT_EQ(scaled.m_Center, Vector3f(2, 4, 6));
    EXPECT_EQ(scaled.m_Extent, Vector3f(2, 4, 6));

    Matrix4x4f translation;
    translation.MakeTranslation(Vector3f(5, 0, -5));
    EXPECT_EQ(TransformAABBAffine(box, translation).m_Center, Vector3f(6, 2, -2));
}

TEST(BoundsUtility, CornerTransformsMatchTheAffineFormForRotations)
{
    Matrix4x4f m;
    m.MakeRotationTranslation(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f)));
    const AABB box(Vector3f(0.5f, 1, -1), Vector3f(1, 2, 0.5f));
    const AABB affine = TransformAABBAffine(box, m);
    const AABB byCorners = TransformAABBByCorners(box, m);
    ExpectNear(byCorners.m_Center, affine.m_Center, 1e-4f);
    ExpectNear(byCorners.m_Extent, affine.m_Extent, 1e-4f);

    const BoundsMinMax minMax = TransformAABBByCornersMinMax(BoundsMinMax(box.GetMin(), box.GetMax()), m);
    ExpectNear(minMax.m_Min, affine.GetMin(), 1e-4f);
    ExpectNear(minMax.m_Max, affine.GetMax(), 1e-4f);
}

TEST(BoundsUtility, RotationTranslationRoundTrips)
{
    const Quaternionf q =
        Normalize(Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    const AABB world = TransformAABBRotationTranslation(box, Vector3f(10, 0, 0), q);
    ExpectNear(world.m_Center, Vector3f(8, 1, 3));
    ExpectNear(world.m_Extent, Vector3f(2, 1, 3));
    const AABB back = InverseTransformAABBRotationTranslation(world, Vector3f(10, 0, 0), q);
    ExpectNear(back.m_Center, box.m_Center);
    ExpectNear(back.m_Extent, box.m_Extent);
}

TEST(BoundsUtility, SqrDistancePointLineIsUnclamped)
{
    EXPECT_FLOAT_EQ(SqrDistancePointLine(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(-5, 3, 4)), 25.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointLine(Vector3f(1, 1, 1), Vector3f(0, 0, 1), Vector3f(1, 1, 100)), 0.0f);
}

TEST(BoundsUtility, BoundingSphereAboutOrigin)
{
    const Vector3f points[3] = {{1, 0, 0}, {0, -3, 4}, {2, 2, 0}};
    const Sphere sphere = BoundingSphereAboutOrigin(points, 3);
    EXPECT_EQ(sphere.center, Vector3f::zero);
    EXPECT_EQ(sphere.radius, 5.0f);
    EXPECT_EQ(BoundingSphereAboutOrigin(points, 0).radius, 0.0f);
}

TEST(BoundsUtility, ExtractProjectionPlanesOfIdentityIsTheClipCube)
{
    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    const Plane expected[6] = {{Vector3f(1, 0, 0), 1},  {Vector3f(-1, 0, 0), 1}, {Vector3f(0, 1, 0), 1},
                               {Vector3f(0, -1, 0), 1}, {Vector3f(0, 0, 1), 1},  {Vector3f(0, 0, -1), 1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(planes[i].normal, expected[i].normal) << i;
        EXPECT_EQ(planes[i].distance, expected[i].distance) << i;
    }
}

TEST(BoundsUtility, ExtractProjectionPlanesOfPerspectiveBoundTheViewVolume)
{
    Matrix4x4f projection;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    // A point on the axis between near and far is inside every plane; one behind the camera is not.
    for (const Plane& plane : planes)
    {
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-6f);
        EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0, 0, -5)), 0.0f);
    }
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[0].GetDistanceToPoint(Vector3f(-5, 0, -5)), 0.0f, 1e-5f);
}
