#include <gtest/gtest.h>

#include "Runtime/Math/Geometry/PyramidVolume.h"

namespace
{
// Apex at position, looking down +z.
PyramidVolume Volume(const Vector3f& position, float halfWidth, float near, float far)
{
    return PyramidVolume(position, Matrix3x3f::identity, halfWidth, halfWidth, near, far);
}
} // namespace

TEST(PyramidVolume, CornerLists)
{
    dynamic_array<Vector3f> corners;
    corners.push_back(Vector3f(9, 9, 9));
    ASSERT_TRUE(BuildPyramidVolumeCorners(Volume(Vector3f(1, 0, 0), 2.0f, 0.0f, 4.0f), corners));
    const Vector3f apexList[5] = {{-1, -2, 4}, {-1, 2, 4}, {3, -2, 4}, {3, 2, 4}, {1, 0, 0}};
    ASSERT_EQ(corners.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(corners[i], apexList[i]) << i;

    ASSERT_TRUE(BuildPyramidVolumeCorners(Volume(Vector3f(0, 0, 0), 2.0f, 1.0f, 4.0f), corners));
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_EQ(corners[0], Vector3f(-2, -2, 4));
    EXPECT_EQ(corners[1], Vector3f(-0.5f, -0.5f, 1));
    EXPECT_EQ(corners[6], Vector3f(2, 2, 4));
    EXPECT_EQ(corners[7], Vector3f(0.5f, 0.5f, 1));
}

TEST(PyramidVolume, ClassifyPointsAgainstPlane)
{
    const Vector3f onPlane[3] = {{0, 0, 0}, {1, 0, 0}, {0, 5, 0}};
    const Vector3f mixed[3] = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
    const Vector3f behind[2] = {{0, 0, -1}, {0, 0, 0}};
    const Vector3f normal(0, 0, 1);
    EXPECT_EQ(ClassifyPointsAgainstPlane(onPlane, 3, Vector3f::zero, normal), 1);
    EXPECT_EQ(ClassifyPointsAgainstPlane(onPlane, 0, Vector3f::zero, normal), 1);
    EXPECT_EQ(ClassifyPointsAgainstPlane(mixed, 3, Vector3f::zero, normal), 0);
    EXPECT_EQ(ClassifyPointsAgainstPlane(behind, 2, Vector3f::zero, normal), -1);
    EXPECT_EQ(ClassifyPointsAgainstPlane(mixed, 1, Vector3f::zero, normal), 1);
}

TEST(PyramidVolume, SqrDistanceToThePoint)
{
    const PyramidVolume untruncated = Volume(Vector3f(0, 0, 0), 2.0f, 0.0f, 4.0f);
    const PyramidVolume truncated = Volume(Vector3f(0, 0, 0), 2.0f, 1.0f, 4.0f);
    struct Case
    {
        Vector3f point;
        float untruncated, truncated;
    };
    const Case cases[] = {
        {{0, 0, 4}, 0, 0},              // base centre
        {{0, 0, 5}, 1, 1},              // on the axis past the base
        {{0.4f, -0.3f, 2}, 0, 0},       // inside the side faces
        {{0, 0, 0}, 0, 1},              // the apex, cut away by the truncation plane
        {{0, 0, -2}, 4, 9},             // behind the apex
        {{3, 1, 5}, 2, 2},              // beyond a base edge
        {{3, 3, 4}, 2, 2},              // beside a base corner
        {{0.2f, 0.1f, 0.5f}, 0, 0.25f}, // before the truncation plane, inside its rectangle
        // Beside the +x side face (normal (2, 0, -1) / sqrt 5 through the apex).
        {Vector3f(1, 0, 2) + Vector3f(2, 0, -1) * 0.5f, 1.25f, 1.25f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(SqrDistancePointPyramidVolume(untruncated, c.point), c.untruncated, 1e-5f)
            << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_NEAR(SqrDistancePointPyramidVolume(truncated, c.point), c.truncated, 1e-5f)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST(PyramidVolume, SqrDistanceUsesTheRotation)
{
    // Forward along +x: columns x' = (0, 1, 0), y' = (0, 0, 1), forward (1, 0, 0).
    Matrix3x3f rotation;
    rotation.SetAxes(Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    const PyramidVolume v(Vector3f(10, 0, 0), rotation, 1.0f, 0.5f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointPyramidVolume(v, Vector3f(13, 0, 0)), 1.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointPyramidVolume(v, Vector3f(12, 0, 1.5f)), 1.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointPyramidVolume(v, Vector3f(11.9f, 0.9f, 0)), 0.0f);
}

TEST(PyramidVolume, SphereMustReachIntoTheVolume)
{
    const PyramidVolume v = Volume(Vector3f(0, 0, 0), 2.0f, 0.0f, 4.0f);
    EXPECT_FALSE(PyramidVolumeIntersectsSphere(v, Vector4f(0, 0, 6, 2))); // touching the base
    EXPECT_TRUE(PyramidVolumeIntersectsSphere(v, Vector4f(0, 0, 6, 2.01f)));
    EXPECT_TRUE(PyramidVolumeIntersectsSphere(v, Vector4f(0, 0, 2, 0.01f)));
}

TEST(PyramidVolume, Overlap)
{
    const PyramidVolume a = Volume(Vector3f(0, 0, 0), 1.0f, 0.0f, 4.0f);
    EXPECT_TRUE(PyramidVolumesOverlap(a, a));
    EXPECT_FALSE(PyramidVolumesOverlap(a, Volume(Vector3f(10, 0, 0), 1.0f, 0.0f, 4.0f)));
    EXPECT_TRUE(PyramidVolumesOverlap(a, Volume(Vector3f(1.5f, 0, 0), 1.0f, 0.0f, 4.0f)));
    EXPECT_FALSE(PyramidVolumesOverlap(Volume(Vector3f(10, 0, 0), 1.0f, 0.0f, 4.0f), a));

    // Wholly beyond the other's base plane.
    EXPECT_FALSE(PyramidVolumesOverlap(a, Volume(Vector3f(0, 0, 5), 1.0f, 0.0f, 4.0f)));

    // A small volume between the apex and the truncation plane: outside the truncated volume, inside
    // the untruncated one.
    const PyramidVolume truncated = Volume(Vector3f(0, 0, 0), 2.0f, 2.0f, 4.0f);
    const PyramidVolume nearApex = Volume(Vector3f(0, 0, 0.5f), 0.1f, 0.0f, 0.5f);
    EXPECT_FALSE(PyramidVolumesOverlap(truncated, nearApex));
    EXPECT_FALSE(PyramidVolumesOverlap(nearApex, truncated));
    EXPECT_TRUE(PyramidVolumesOverlap(Volume(Vector3f(0, 0, 0), 2.0f, 0.0f, 4.0f), nearApex));

    // Facing each other across a gap, then reaching into each other.
    Matrix3x3f backward;
    backward.SetAxes(Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    EXPECT_FALSE(PyramidVolumesOverlap(a, PyramidVolume(Vector3f(0, 0, 9), backward, 1.0f, 1.0f, 0.0f, 4.0f)));
    EXPECT_TRUE(PyramidVolumesOverlap(a, PyramidVolume(Vector3f(0, 0, 7), backward, 1.0f, 1.0f, 0.0f, 4.0f)));
}
