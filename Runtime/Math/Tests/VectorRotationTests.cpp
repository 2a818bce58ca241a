#include "Runtime/Math/Rotation/VectorRotation.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Rotation/LookRotation.h"

#include <gtest/gtest.h>

namespace
{
void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    return std::acos(Clamp(Dot(a, b) / (Magnitude(a) * Magnitude(b)), -1.0f, 1.0f));
}
} // namespace

TEST(VectorRotation, OrthoNormalVector)
{
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    EXPECT_EQ(OrthoNormalVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    const Vector3f n = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    const Vector3f p = OrthoNormalVector(n);
    EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
}

TEST(VectorRotation, OrthoNormalize)
{
    Vector3f a(0, 0, 0), b(0, 3, 0);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f::xAxis);
    EXPECT_EQ(b, Vector3f::yAxis);

    a = Vector3f(0, 0, 2);
    b = Vector3f(0, 0, -5);
    OrthoNormalize(a, b);
    EXPECT_EQ(a, Vector3f::zAxis);
    EXPECT_EQ(b, OrthoNormalVector(a));

    a = Vector3f(1, 1, 0);
    b = Vector3f(0, 2, 0);
    Vector3f c(2, 2, 0); // in the plane of a and b: rebuilt as a x b
    OrthoNormalize(a, b, c);
    ExpectVector(c, Cross(a, b), 0.0f);
    ExpectVector(c, Vector3f::zAxis, 1e-6f);
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-6f);

    a = Vector3f(2, 0, 0);
    b = Vector3f(1, 1, 0);
    c = Vector3f(1, 1, 1);
    OrthoNormalizeUnchecked(a, b, c);
    ExpectVector(b, Vector3f::yAxis, 1e-6f);
    ExpectVector(c, Vector3f::zAxis, 1e-6f);
}

TEST(VectorRotation, MoveTowards)
{
    ExpectVector(MoveTowards(Vector3f(0, 0, 0), Vector3f(3, 4, 0), 1), Vector3f(0.6f, 0.8f, 0), 1e-6f);
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(3, 4, 0), 5), Vector3f(3, 4, 0));
}

TEST(VectorRotation, RotateTowards)
{
    const Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI * 0.25f, 0.5f);
    EXPECT_NEAR(Magnitude(r), 1.5f, 1e-6f);
    EXPECT_NEAR(AngleBetween(r, Vector3f::xAxis), kPI * 0.25f, 1e-5f);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);

    // Opposite target: turns about the perpendicular of current.
    const Vector3f turned = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kPI * 0.5f, 0);
    ExpectVector(turned, Vector3f(0, 0, -1), 1e-6f);

    // Reaches the target when the limits allow; a zero vector only moves.
    ExpectVector(RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 2, 0), kPI, 5), Vector3f(0, 2, 0), 1e-6f);
    ExpectVector(RotateTowards(Vector3f(0, 0, 0), Vector3f(0, 2, 0), 1, 0.5f), Vector3f(0, 0.5f, 0), 1e-6f);
    // Shrinking is limited as well.
    EXPECT_NEAR(Magnitude(RotateTowards(Vector3f(4, 0, 0), Vector3f(0, 1, 0), 0.1f, 1)), 3.0f, 1e-5f);
}

TEST(VectorRotation, Vector3Slerp)
{
    const Vector3f mid = Vector3Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_NEAR(Magnitude(mid), 3.0f, 1e-5f);
    EXPECT_NEAR(AngleBetween(mid, Vector3f::xAxis), kPI * 0.25f, 1e-5f);
    const Vector3f opposite = Vector3Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    ExpectVector(opposite, Vector3f(0, 0, -1), 1e-6f); // about OrthoNormalVector(x) = y
    ExpectVector(Vector3Slerp(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0), 0.0f);
    ExpectVector(Vector3SlerpClamped(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 3), Vector3f(0, 1, 0), 1e-6f);
}

TEST(LookRotation, LookDirection)
{
    Matrix3x3f m(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(RotationMatrixFromLookDirection(Vector3f(0, 2, 0), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m = Matrix3x3f::zero;
    EXPECT_FALSE(RotationMatrixFromLookDirection(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(m.IsIdentity(0.0f));

    ASSERT_TRUE(RotationMatrixFromLookDirection(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    ExpectVector(m.GetColumn(2), Vector3f::xAxis, 1e-6f);
    ExpectVector(m.GetColumn(1), Vector3f::yAxis, 1e-6f);
    ExpectVector(m.GetColumn(0), Vector3f(0, 0, -1), 1e-6f);

    Quaternionf q(5, 5, 5, 5);
    EXPECT_FALSE(QuaternionFromLookDirection(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, Quaternionf(5, 5, 5, 5));
    ASSERT_TRUE(QuaternionFromLookDirection(Vector3f(0, 0, 3), Vector3f(0, 1, 0), q));
    EXPECT_TRUE(CompareApproximately(q, Quaternionf::identity, 1e-6f));
}

TEST(LookRotation, FromToRotation)
{
    const Vector3f from(0, 3, 0), to(2, 0, 2);
    const Quaternionf q = QuaternionFromToRotation(from, to);
    ExpectVector(RotateVectorByQuat(q, Vector3f::yAxis), Normalize(to), 1e-6f);
    EXPECT_EQ(QuaternionFromToRotation(Vector3f(1e-6f, 0, 0), to), Quaternionf::identity);
    const Quaternionf unit = QuaternionFromToRotationUnnormalized(Vector3f::xAxis, Vector3f::zAxis);
    ExpectVector(RotateVectorByQuat(unit, Vector3f::xAxis), Vector3f::zAxis, 1e-6f);
}
