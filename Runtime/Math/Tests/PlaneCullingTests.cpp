#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/Geometry/PackedPlanes.h"
#include "Runtime/Math/Geometry/PlaneCulling.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

// The six planes of the cube |x|, |y|, |z| <= size, normals inward.
void CubePlanes(float size, Plane out[6])
{
    out[0] = Plane(Vector3f(1, 0, 0), size);
    out[1] = Plane(Vector3f(-1, 0, 0), size);
    out[2] = Plane(Vector3f(0, 1, 0), size);
    out[3] = Plane(Vector3f(0, -1, 0), size);
    out[4] = Plane(Vector3f(0, 0, 1), size);
    out[5] = Plane(Vector3f(0, 0, -1), size);
}
} // namespace

TEST(PlaneCulling, BoxTouchingAPlaneFromBehindPasses)
{
    Plane planes[6];
    CubePlanes(10.0f, planes);
    // The box's +x face lies exactly on the plane x = -10.
    const AABB touching(Vector3f(-11, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(AABBInsidePlanes(touching, planes));
    EXPECT_TRUE(AABBInsidePlaneList(touching, planes, 6));
    EXPECT_TRUE(AABBInsidePlaneMask(touching, planes, 63));

    const AABB behind(Vector3f(-11.001f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBInsidePlanes(behind, planes));
    EXPECT_FALSE(AABBInsidePlaneList(behind, planes, 6));
    EXPECT_FALSE(AABBInsidePlaneMask(behind, planes, 63));
    // Without plane 0 in the mask or the list, nothing rejects it.
    EXPECT_TRUE(AABBInsidePlaneMask(behind, planes, 62));
    EXPECT_TRUE(AABBInsidePlaneList(behind, planes + 1, 5));
    EXPECT_TRUE(AABBInsidePlaneList(behind, planes, 0));
}

TEST(PlaneCulling, TestPlanesAABBCounts)
{
    Plane planes[6];
    CubePlanes(10.0f, planes);
    const AABB outsideZ(Vector3f(0, 0, 20), Vector3f(1, 1, 1));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, outsideZ));
    EXPECT_TRUE(TestPlanesAABB(planes, 5, outsideZ)); // the -z plane is plane 5
    EXPECT_TRUE(TestPlanesAABB(planes, 0, outsideZ));
}

TEST(PlaneCulling, PlaneSetsOf32AndMoreAreTestedInFull)
{
    // Only the last plane rejects the box: it must be reached, and the walk must end.
    for (int count : {31, 32, 33, 40})
    {
        std::vector<Plane> planes(count, Plane(Vector3f(0, 1, 0), 100.0f));
        planes.back() = Plane(Vector3f(1, 0, 0), -50.0f);
        EXPECT_FALSE(TestPlanesAABB(planes.data(), count, kUnitBox)) << count;
        planes.back() = Plane(Vector3f(1, 0, 0), 50.0f);
        EXPECT_TRUE(TestPlanesAABB(planes.data(), count, kUnitBox)) << count;
    }
    std::vector<Plane> planes(32, Plane(Vector3f(0, 1, 0), 100.0f));
    planes[31] = Plane(Vector3f(1, 0, 0), -50.0f);
    EXPECT_FALSE(AABBInsidePlaneMask(kUnitBox, planes.data(), 0x80000000u));
    EXPECT_TRUE(AABBInsidePlaneMask(kUnitBox, planes.data(), 0x7FFFFFFFu));
}

TEST(PlaneCulling, PointOutsidePlanesDistance)
{
    Plane planes[6];
    CubePlanes(1.0f, planes);
    EXPECT_EQ(PointOutsidePlanesDistance(Vector3f(0, 0, 0), planes, 6), 0.0f);
    // Behind +x by 2 and behind +y by 0.5: the nearer one counts.
    EXPECT_EQ(PointOutsidePlanesDistance(Vector3f(-3, -1.5f, 0), planes, 6), 0.5f);
    EXPECT_EQ(PointOutsidePlanesDistance(Vector3f(-3, 0, 0), planes, 0), 0.0f);
}

TEST(PlaneCulling, BoxOverlapOnSharedFaces)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB b(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBsOverlap(a, b));
    EXPECT_TRUE(AABBsOverlapInclusive(a, b));
    const BoundsMinMax ma(a.GetMin(), a.GetMax()), mb(b.GetMin(), b.GetMax());
    EXPECT_TRUE(BoundsMinMaxOverlap(ma, mb));

    BoundsMinMax overlap;
    ASSERT_TRUE(BoundsMinMax::Intersect(ma, mb, overlap));
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -1, -1));
    EXPECT_EQ(overlap.m_Max, Vector3f(1, 1, 1));

    const AABB c(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBsOverlapInclusive(a, c));
    const BoundsMinMax mc(c.GetMin(), c.GetMax());
    EXPECT_FALSE(BoundsMinMaxOverlap(ma, mc));
    BoundsMinMax untouched(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    EXPECT_FALSE(BoundsMinMax::Intersect(ma, mc, untouched));
    EXPECT_EQ(untouched.m_Min, Vector3f(7, 7, 7));

    EXPECT_TRUE(AABBsOverlap(a, AABB(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1))));
}

TEST(PackedPlanes, PaddingRepeatsTheLastPlane)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(Vector3f(float(i), float(10 + i), float(20 + i)), float(30 + i));
    PackedPlanes packed[2];
    ASSERT_EQ(PackPlanesSoA(planes, 6, packed), 8);
    const int secondGroup[4] = {4, 5, 5, 5};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(packed[0].normalX[j], float(j));
        EXPECT_EQ(packed[1].normalX[j], float(secondGroup[j]));
        EXPECT_EQ(packed[1].normalY[j], float(10 + secondGroup[j]));
        EXPECT_EQ(packed[1].normalZ[j], float(20 + secondGroup[j]));
        EXPECT_EQ(packed[1].distance[j], float(30 + secondGroup[j]));
    }

    PackedPlanes single;
    ASSERT_EQ(PackPlanesSoA(planes + 3, 1, &single), 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(single.distance[j], 33.0f);
    EXPECT_EQ(PackPlanesSoA(planes, 0, &single), 0);
    EXPECT_EQ(PackPlanesSoA(planes, 4, packed), 4);
    EXPECT_EQ(PackPlanesSoA(planes, 5, packed), 8);
}

TEST(PackedPlanes, VerdictsMatchTheScalarTests)
{
    // Tilted planes and boxes on both sides of every plane, including exact touching.
    Plane planes[6];
    CubePlanes(5.0f, planes);
    planes[2] = Plane(NormalizeSafe(Vector3f(1, 2, 0)), 3.0f);
    PackedPlanes packed[2];
    const int padded = PackPlanesSoA(planes, 6, packed);
    for (float x = -8.0f; x <= 8.0f; x += 0.5f)
    {
        for (float y = -8.0f; y <= 8.0f; y += 0.5f)
        {
            const AABB box(Vector3f(x, y, 0.5f * x), Vector3f(1, 0.5f, 2));
            EXPECT_EQ(AABBInsidePackedPlanes(box, packed, padded), AABBInsidePlanes(box, planes)) << x << " " << y;
            const Sphere sphere(box.m_Center, 1.5f);
            bool scalar = true;
            for (const Plane& p : planes)
                scalar &= p.GetDistanceToPoint(sphere.center) >= -sphere.radius;
            EXPECT_EQ(SphereInsidePackedPlanes(sphere, packed, padded), scalar) << x << " " << y;
        }
    }
    const AABB touching(Vector3f(-6, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(AABBInsidePackedPlanes(touching, packed, padded));
    EXPECT_TRUE(SphereInsidePackedPlanes(Sphere(Vector3f(0, 0, 7), 2.0f), packed, padded));
    EXPECT_FALSE(SphereInsidePackedPlanes(Sphere(Vector3f(0, 0, 7.01f), 2.0f), packed, padded));
}
