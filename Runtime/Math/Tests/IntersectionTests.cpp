#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Geometry/Intersection.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(Intersection, BoxSphereStrictAndInclusive)
{
    // Touching the +x face, then the (1, 1, 1) corner.
    const Sphere face(Vector3f(3, 0, 0), 2.0f);
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, face));
    EXPECT_TRUE(IntersectAABBSphereInclusive(kUnitBox, face));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.001f)));
    EXPECT_FALSE(IntersectAABBSphereInclusive(kUnitBox, Sphere(Vector3f(2, 2, 2), 1.7f)));
    EXPECT_TRUE(IntersectAABBSphereInclusive(kUnitBox, Sphere(Vector3f(2, 2, 2), 1.74f)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0, 0, 0), 0.0f + 1e-3f)));
}

TEST(Intersection, SphereSphere)
{
    EXPECT_FALSE(IntersectSphereSphere(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(3, 0, 0), 2)));
    EXPECT_TRUE(IntersectSphereSphereInclusive(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(3, 0, 0), 2)));
    EXPECT_TRUE(IntersectSphereSphere(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(2.9f, 0, 0), 2)));
}

TEST(Intersection, TransformedBoxSphere)
{
    struct Case
    {
        Vector3f center;
        float radius;
    };
    const Case cases[] = {
        {{3, 0, 0}, 2.0f}, {{3, 0, 0}, 2.01f}, {{2, 2, 2}, 1.8f}, {{0, 0, 0}, 0.1f}, {{0, 5, 0}, 3.9f}};
    // Flags 0 with the identity is the plain test.
    for (const Case& c : cases)
        EXPECT_EQ(IntersectTransformedAABBSphere(kUnitBox, Matrix4x4f::identity, 0, Sphere(c.center, c.radius)),
                  IntersectAABBSphere(kUnitBox, Sphere(c.center, c.radius)));

    // Uniform scale 2 and a translation: the world box spans 8..12 on x.
    Matrix4x4f uniform;
    uniform.MakeTranslation(Vector3f(10, 0, 0));
    uniform.ScaleAxes(Vector3f(2, 2, 2));
    EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, uniform, 1, Sphere(Vector3f(13, 0, 0), 1.1f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, uniform, 1, Sphere(Vector3f(13, 0, 0), 0.9f)));

    // Non-uniform scale (4, 1, 1): the world box spans -4..4 on x.
    Matrix4x4f stretched;
    stretched.MakeScale(Vector3f(4, 1, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, stretched, 2, Sphere(Vector3f(5, 0, 0), 1.1f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, stretched, 2, Sphere(Vector3f(5, 0, 0), 0.9f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, stretched, 2, Sphere(Vector3f(0, 2.5f, 0), 1.4f)));

    // Sheared axes: x' = x + y. The box's faces y = +-1 stay horizontal planes.
    const Matrix4x4f shear(1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, shear, 2, Sphere(Vector3f(0, 1.5f, 0), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, shear, 2, Sphere(Vector3f(0, 1.5f, 0), 0.4f)));
}

TEST(Intersection, CapsulePointAndSphere)
{
    const Capsule capsule(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 1.0f);
    EXPECT_TRUE(IntersectCapsulePoint(capsule, Vector3f(0.9f, 2, 0)));
    EXPECT_FALSE(IntersectCapsulePoint(capsule, Vector3f(1, 2, 0))); // on the surface: strict
    EXPECT_FALSE(IntersectCapsulePoint(capsule, Vector3f(0, 5.01f, 0)));
    EXPECT_TRUE(IntersectCapsulePoint(capsule, Vector3f(0, -0.99f, 0)));
    EXPECT_TRUE(IntersectCapsuleSphere(capsule, Sphere(Vector3f(3, 4, 0), 2.0f))); // touching: inclusive
    EXPECT_FALSE(IntersectCapsuleSphere(capsule, Sphere(Vector3f(3, 6, 0), 2.0f)));

    // A capsule whose ends coincide measures from its start.
    const Capsule point(Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0.5f);
    EXPECT_TRUE(IntersectCapsulePoint(point, Vector3f(1.4f, 1, 1)));
    EXPECT_FALSE(IntersectCapsulePoint(point, Vector3f(1.6f, 1, 1)));
    const Capsule almostPoint(Vector3f(0, 0, 0), Vector3f(0.001f, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(SqrDistancePointSegment(Vector3f(2, 0, 0), almostPoint.start, almostPoint.end), 4.0f);
}

TEST(Intersection, CapsuleCapsuleClosestPoints)
{
    struct Case
    {
        Capsule a, b;
        bool expected;
    };
    const Case cases[] = {
        // Crossing segments 2 apart, radii summing to exactly 2: touching counts.
        {{{-1, 0, 0}, {1, 0, 0}, 1}, {{0, -1, 2}, {0, 1, 2}, 1}, true},
        {{{-1, 0, 0}, {1, 0, 0}, 0.9f}, {{0, -1, 2}, {0, 1, 2}, 1}, false},
        // Parallel, side by side.
        {{{0, 0, 0}, {4, 0, 0}, 0.5f}, {{1, 1, 0}, {3, 1, 0}, 0.5f}, true},
        {{{0, 0, 0}, {4, 0, 0}, 0.4f}, {{1, 1, 0}, {3, 1, 0}, 0.5f}, false},
        // Collinear, end to end with a gap of 1.
        {{{0, 0, 0}, {1, 0, 0}, 0.5f}, {{2, 0, 0}, {3, 0, 0}, 0.49f}, false},
        {{{0, 0, 0}, {1, 0, 0}, 0.5f}, {{2, 0, 0}, {3, 0, 0}, 0.5f}, true},
        // The closest point of the lines lies beyond both ends: end points decide (distance sqrt(2)).
        {{{0, 0, 0}, {1, 0, 0}, 0.7f}, {{2, 1, 0}, {2, 3, 0}, 0.7f}, false},
        {{{0, 0, 0}, {1, 0, 0}, 0.71f}, {{2, 1, 0}, {2, 3, 0}, 0.71f}, true},
        // Degenerate segments.
        {{{0, 0, 0}, {0, 0, 0}, 1}, {{0, 3, 0}, {0, 3, 0}, 2}, true},
        {{{0, 0, 0}, {0, 0, 0}, 1}, {{-5, 3, 0}, {5, 3, 0}, 1.9f}, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        EXPECT_EQ(IntersectCapsuleCapsule(cases[i].a, cases[i].b), cases[i].expected) << i;
        EXPECT_EQ(IntersectCapsuleCapsule(cases[i].b, cases[i].a), cases[i].expected) << i;
    }
}

TEST(Intersection, SphereTriangleAllRegions)
{
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case
    {
        Vector3f center;
        float distance; // to the triangle
    };
    const Case cases[] = {
        {{1, 1, 3}, 3.0f},              // above the interior
        {{-2, -2, 0}, std::sqrt(8.0f)}, // beyond vertex a
        {{6, -1, 0}, std::sqrt(5.0f)},  // beyond vertex b
        {{-1, 6, 0}, std::sqrt(5.0f)},  // beyond vertex c
        {{2, -3, 0}, 3.0f},             // beyond edge ab
        {{-3, 2, 0}, 3.0f},             // beyond edge ac
        {{3, 3, 0}, std::sqrt(2.0f)},   // beyond edge bc
        {{5, 1, 0}, std::sqrt(2.0f)},   // beyond edge bc near b
    };
    for (const Case& k : cases)
    {
        EXPECT_TRUE(IntersectSphereTriangle(Sphere(k.center, k.distance * 1.001f), a, b, c))
            << k.center.x << " " << k.center.y;
        EXPECT_FALSE(IntersectSphereTriangle(Sphere(k.center, k.distance * 0.999f), a, b, c))
            << k.center.x << " " << k.center.y;
    }
    // Degenerate triangle (a line): the end-vertex test still finds it.
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(0, 0, 0.5f), 1), a, a, b));
}

TEST(Intersection, TriangleTriangleCrossingGivesTheSegment)
{
    // A vertical triangle through the x axis crossing a horizontal one.
    const Vector3f v0(-1, -1, 0), v1(3, -1, 0), v2(-1, 3, 0);
    const Vector3f u0(0, 0, -1), u1(0, 0, 1), u2(2, 0, 1);
    Vector3f start, end;
    bool coplanar = true;
    ASSERT_TRUE(IntersectTriangleTriangle(v0, v1, v2, u0, u1, u2, start, end, coplanar));
    EXPECT_FALSE(coplanar);
    // The other triangle meets z = 0 on x in 0..1 along y = 0.
    const float lo = std::fmin(start.x, end.x), hi = std::fmax(start.x, end.x);
    EXPECT_NEAR(lo, 0.0f, 1e-5f);
    EXPECT_NEAR(hi, 1.0f, 1e-5f);
    EXPECT_NEAR(start.y, 0.0f, 1e-5f);
    EXPECT_NEAR(end.z, 0.0f, 1e-5f);

    // Lifted above the first triangle's plane: all distances share a sign.
    const Vector3f lift(0, 0, 2);
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, u0 + lift, u1 + lift, u2 + lift, start, end, coplanar));
    EXPECT_FALSE(coplanar);
    // Crossing the plane but beside the triangle: the intervals do not overlap.
    const Vector3f aside(5, 0, 0);
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, u0 + aside, u1 + aside, u2 + aside, start, end, coplanar));
}

TEST(Intersection, CoplanarTrianglesUseThe2DTest)
{
    const Vector3f v0(0, 0, 0), v1(4, 0, 0), v2(0, 4, 0);
    Vector3f start(9, 9, 9), end(9, 9, 9);
    bool coplanar = false;
    // Edges crossing.
    EXPECT_TRUE(IntersectTriangleTriangle(v0, v1, v2, Vector3f(1, -1, 0), Vector3f(2, 2, 0), Vector3f(3, -1, 0), start,
                                          end, coplanar));
    EXPECT_TRUE(coplanar);
    EXPECT_EQ(start, Vector3f(9, 9, 9));
    // One inside the other, no edges crossing.
    EXPECT_TRUE(IntersectTriangleTriangle(v0, v1, v2, Vector3f(0.5f, 0.5f, 0), Vector3f(1, 0.5f, 0),
                                          Vector3f(0.5f, 1, 0), start, end, coplanar));
    EXPECT_TRUE(IntersectTriangleTriangle(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 0.5f, 0), Vector3f(0.5f, 1, 0), v0, v1,
                                          v2, start, end, coplanar));
    // Apart in the plane.
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, Vector3f(5, 5, 0), Vector3f(6, 5, 0), Vector3f(5, 6, 0), start,
                                           end, coplanar));
}

TEST(Intersection, ClampedRatio)
{
    EXPECT_EQ(ClampedRatio(-1, 4), 0.0f);
    EXPECT_EQ(ClampedRatio(0, 4), 0.0f);
    EXPECT_EQ(ClampedRatio(1, 4), 0.25f);
    EXPECT_EQ(ClampedRatio(4, 4), 1.0f);
    EXPECT_EQ(ClampedRatio(9, 4), 1.0f);
}
