#include "Runtime/Math/Matrix/Matrix3x3f.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

#include <gtest/gtest.h>

TEST(Matrix3x3f, SetFromToRotation)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    const Matrix3x3f halfTurnY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    EXPECT_TRUE(CompareApproximately(m, halfTurnY, 1e-6f));

    const Vector3f v = Normalize(Vector3f(1, 2, 3));
    m.SetFromToRotation(v, v);
    EXPECT_TRUE(m.IsIdentity(0.0f));

    const Vector3f from = Normalize(Vector3f(0.3f, -1, 0.2f)), to = Normalize(Vector3f(-2, 0.1f, 1));
    m.SetFromToRotation(from, to);
    const Vector3f mapped = m.MultiplyVector3(from);
    EXPECT_NEAR(mapped.x, to.x, 1e-6f);
    EXPECT_NEAR(mapped.y, to.y, 1e-6f);
    EXPECT_NEAR(mapped.z, to.z, 1e-6f);
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-6f);

    // Opposite directions away from the x axis use the first candidate axis.
    m.SetFromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    EXPECT_NEAR(m.MultiplyVector3(Vector3f(0, 0, 1)).z, -1.0f, 1e-6f);
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-6f);
}

TEST(Matrix3x3f, InvertAndInvertTranspose)
{
    Matrix3x3f rotation = RotationMatrixFromQuaternion(Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f)));
    Matrix3x3f m = rotation;
    ASSERT_TRUE(m.InvertTranspose());
    EXPECT_TRUE(CompareApproximately(m, rotation, 1e-5f));

    Matrix3x3f scaled = rotation;
    scaled.Scale(Vector3f(2, 4, 0.5f));
    m = scaled;
    ASSERT_TRUE(m.Invert());
    EXPECT_TRUE((m * scaled).IsIdentity(1e-5f));
    EXPECT_NEAR(scaled.Determinant(), 4.0f, 1e-5f);

    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(CompareApproximately(singular, Matrix3x3f::zero, 0.0f));
    singular = Matrix3x3f(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.InvertTranspose());
    EXPECT_TRUE(CompareApproximately(singular, Matrix3x3f::zero, 0.0f));
}

TEST(Matrix3x3f, BuildersAndEuler)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f(0, 0, 1), kPI * 0.5f);
    const Vector3f turned = m.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // Euler matrices use Ry * Rx * Rz.
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    m.SetEuler(angles);
    Matrix3x3f x, y, z;
    x.SetAxisAngle(Vector3f::xAxis, angles.x);
    y.SetAxisAngle(Vector3f::yAxis, angles.y);
    z.SetAxisAngle(Vector3f::zAxis, angles.z);
    EXPECT_TRUE(CompareApproximately(m, y * x * z, 1e-6f));

    m.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m.GetRow(2), Vector3f(7, 8, 9));
    m.SetAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m.GetColumn(2), Vector3f(7, 8, 9));

    // Columns come out orthonormal; a degenerate third column is rebuilt from the first two.
    m.SetAxes(Vector3f(2, 0, 0), Vector3f(1, 3, 0), Vector3f(0, 0, 0));
    m.OrthoNormalize();
    EXPECT_TRUE(m.IsIdentity(1e-6f));
}
