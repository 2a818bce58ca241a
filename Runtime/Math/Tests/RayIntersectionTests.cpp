#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Geometry/RayIntersection.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(RayIntersection, RayAABBSlabs)
{
    float entry = 0, exit = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0.5f, 0), Vector3f(1, 0, 0)), kUnitBox, entry, exit));
    EXPECT_EQ(entry, 4.0f);
    EXPECT_EQ(exit, 6.0f);

    // From inside: negative entry.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 2)), kUnitBox, entry, exit));
    EXPECT_EQ(entry, -0.5f);
    EXPECT_EQ(exit, 0.5f);

    // Box wholly behind the origin.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), kUnitBox));
    // Parallel to a slab and outside it.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), kUnitBox));
    // Diagonal miss past a corner.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-3, 0, 0), Vector3f(1, 1.5f, 0)), kUnitBox));

    float entryOnly = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, -3, 0), Vector3f(0, 1, 0)), kUnitBox, entryOnly));
    EXPECT_EQ(entryOnly, 2.0f);
}

TEST(RayIntersection, RaySphere)
{
    const Sphere sphere(Vector3f(0, 0, 5), 1.0f);
    float near = 0, far = 0;
    ASSERT_TRUE(IntersectRaySphereDistances(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), sphere, near, far));
    EXPECT_EQ(near, 4.0f);
    EXPECT_EQ(far, 6.0f);
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), sphere));

    // From inside: near is negative.
    ASSERT_TRUE(IntersectRaySphereDistances(Ray(Vector3f(0, 0, 5), Vector3f(1, 0, 0)), sphere, near, far));
    EXPECT_EQ(near, -1.0f);
    EXPECT_EQ(far, 1.0f);

    // Behind, and passing beside.
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), sphere));
    EXPECT_FALSE(IntersectRaySphereDistances(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), sphere, near, far));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(1.01f, 0, 0), Vector3f(0, 0, 1)), sphere));
    EXPECT_FALSE(IntersectRaySphereDistances(Ray(Vector3f(1.01f, 0, 0), Vector3f(0, 0, 1)), sphere, near, far));
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(1, 0, 0), Vector3f(0, 0, 1)), sphere)); // grazing
}

TEST(RayIntersection, RayTriangleTwoSided)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    float t = 0;
    ASSERT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)), a, b, c, t));
    EXPECT_EQ(t, 2.0f);
    ASSERT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, -3), Vector3f(0, 0, 1)), a, b, c, t));
    EXPECT_EQ(t, 3.0f);

    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, 1)), a, b, c)); // behind
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.6f, 0.6f, 2), Vector3f(0, 0, -1)), a, b, c));  // u + v > 1
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(-0.1f, 0.5f, 2), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0, 0, 1), Vector3f(1, 0, 0)), a, b, c)); // parallel
}

TEST(RayIntersection, RayPlanes)
{
    const Plane floor(Vector3f(0, 1, 0), 0.0f);
    float distance = 0;
    ASSERT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, -2, 0)), floor, distance));
    EXPECT_EQ(distance, 1.5f);
    // Plane behind the origin: false, but the negative distance is written.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, 1, 0)), floor, distance));
    EXPECT_EQ(distance, -3.0f);
    distance = 42.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(1, 0, 0)), floor, distance));
    EXPECT_EQ(distance, 42.0f);

    // Hitting the plane from its back side: only the two-sided form succeeds.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, -3, 0), Vector3f(0, 1, 0)), floor, distance));
    EXPECT_FALSE(IntersectRayPlaneFrontFace(Ray(Vector3f(0, -3, 0), Vector3f(0, 1, 0)), floor, distance));
    EXPECT_TRUE(IntersectRayPlaneFrontFace(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), floor, distance));
}

TEST(RayIntersection, NearestRayPlaneHit)
{
    const Ray ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    // Facing against the ray at x = 5, 3 (twice) and 7; one facing along it at x = 1.
    const Plane planes[5] = {{Vector3f(-1, 0, 0), 5},
                             {Vector3f(-1, 0, 0), 3},
                             {Vector3f(1, 0, 0), -1},
                             {Vector3f(-1, 0, 0), 3},
                             {Vector3f(-1, 0, 0), 7}};
    int index = 99;
    EXPECT_EQ(NearestRayPlaneHit(ray, planes, 5, index), 3.0f);
    EXPECT_EQ(index, 1);

    const Plane backFacing[2] = {{Vector3f(1, 0, 0), -1}, {Vector3f(1, 0, 0), -2}};
    EXPECT_EQ(NearestRayPlaneHit(ray, backFacing, 2, index), -1.0f);
    EXPECT_EQ(index, -1);
    index = 99;
    EXPECT_EQ(NearestRayPlaneHit(ray, planes, 0, index), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(RayIntersection, SegmentPlane)
{
    const Plane plane(Vector3f(0, 0, 1), -1.0f); // z = 1
    Vector3f point;
    ASSERT_TRUE(IntersectSegmentPlane(Vector3f(2, 0, 0), Vector3f(2, 0, 4), plane, point));
    EXPECT_EQ(point, Vector3f(2, 0, 1));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(2, 0, 2), Vector3f(2, 0, 4), plane, point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), plane, point));
}

TEST(RayIntersection, SegmentLine2DToleratesSlightlyPastTheEnd)
{
    // The vertical line x = c meets the segment (0, 0)..(1, 0) at t = c.
    struct Case
    {
        float x;
        bool accepted;
    };
    const Case cases[] = {{0.5f, true}, {1.00001f, true}, {1.0001f, false}, {-0.000005f, true}, {-0.0001f, false}};
    for (const Case& c : cases)
    {
        Vector2f point(9, 9);
        EXPECT_EQ(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(c.x, -1), Vector2f(c.x, 1), point),
                  c.accepted)
            << c.x;
        if (c.accepted)
        {
            EXPECT_NEAR(point.x, c.x, 1e-6f);
        }
    }
    Vector2f point;
    EXPECT_FALSE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1), point));
}
