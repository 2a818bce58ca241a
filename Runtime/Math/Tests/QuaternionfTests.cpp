#include "Runtime/Math/Rotation/Quaternionf.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace
{
glm::quat ToGlm(const Quaternionf& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // q and -q are the same rotation.
    EXPECT_TRUE(CompareApproximately(a, b, tolerance) || CompareApproximately(a, -b, tolerance))
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

const Quaternionf kSamples[] = {
    Quaternionf(0, 0, 0, 1),
    Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f)),
    Normalize(Quaternionf(-0.9f, 0.1f, 0.2f, 0.1f)),
    Normalize(Quaternionf(0.1f, 0.8f, -0.1f, -0.2f)),
    Normalize(Quaternionf(0.2f, 0.1f, 0.9f, 0.05f)),
};
} // namespace

TEST(Quaternionf, HamiltonProductAppliesTheRightFactorFirst)
{
    const Quaternionf a = kSamples[1], b = kSamples[2];
    const Vector3f v(1, -2, 0.5f);
    const Vector3f composed = RotateVectorByQuat(a * b, v);
    const Vector3f stepwise = RotateVectorByQuat(a, RotateVectorByQuat(b, v));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(composed[k], stepwise[k], 1e-5f);
    const glm::quat g = ToGlm(a) * ToGlm(b);
    ExpectSameRotation(a * b, Quaternionf(g.x, g.y, g.z, g.w), 1e-6f);
    EXPECT_TRUE(CompareApproximately(a * Inverse(a), Quaternionf::identity, 1e-6f));
}

TEST(Quaternionf, MatrixConversionsMatchReference)
{
    for (const Quaternionf& q : kSamples)
    {
        const Matrix4x4f m = QuaternionToMatrix(q);
        const glm::mat4 g = glm::mat4_cast(ToGlm(q));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], glm::value_ptr(g)[i], 1e-6f) << i;
        ExpectSameRotation(MatrixToQuaternion(m), q, 1e-6f);
        ExpectSameRotation(MatrixToQuaternion(RotationMatrixFromQuaternion(q)), q, 1e-6f);
    }

    // Half turn about z takes the off-trace branch.
    EXPECT_TRUE(CompareApproximately(MatrixToQuaternion(Matrix3x3f(-1, 0, 0, 0, -1, 0, 0, 0, 1)),
                                     Quaternionf(0, 0, 1, 0), 0.0f));
    EXPECT_TRUE(CompareApproximately(MatrixToQuaternion(Matrix3x3f::zero), Quaternionf(1, 0, 0, 0), 0.0f));
    // A uniformly scaled rotation gives the unit rotation, on and off the trace branch.
    for (const Quaternionf& q : kSamples)
        for (float s : {3.0f, 0.01f})
        {
            Matrix3x3f scaled = RotationMatrixFromQuaternion(q);
            scaled *= s;
            ExpectSameRotation(MatrixToQuaternion(scaled), q, 1e-6f);
        }
}

TEST(Quaternionf, Slerp)
{
    const Quaternionf q = kSamples[1];
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f})
        EXPECT_TRUE(CompareApproximately(Slerp(q, -q, t), q, 1e-6f)) << t;

    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f::yAxis, kPI * 0.5f);
    EXPECT_TRUE(CompareApproximately(Slerp(Quaternionf::identity, quarter, 0.5f),
                                     AxisAngleToQuaternion(Vector3f::yAxis, kPI * 0.25f), 1e-6f));

    for (float t : {0.0f, 0.25f, 0.8f})
    {
        const glm::quat g = glm::slerp(ToGlm(kSamples[1]), ToGlm(kSamples[2]), t);
        ExpectSameRotation(Slerp(kSamples[1], kSamples[2], t), Quaternionf(g.x, g.y, g.z, g.w), 1e-5f);
    }
    // Close rotations take the normalised straight line.
    const Quaternionf near = Normalize(q + Quaternionf(0.01f, 0, 0, 0));
    EXPECT_NEAR(Magnitude(Slerp(q, near, 0.5f)), 1.0f, 1e-6f);
    ExpectSameRotation(SlerpClamped(q, kSamples[2], 2.0f), kSamples[2], 1e-6f);
}

TEST(Quaternionf, LerpAngleAndAxisAngle)
{
    const Quaternionf q = kSamples[2];
    EXPECT_TRUE(CompareApproximately(Lerp(q, -q, 0.5f), q, 1e-6f));
    EXPECT_TRUE(CompareApproximately(LerpClamped(q, kSamples[3], -1.0f), q, 1e-6f));

    const Quaternionf turn = AxisAngleToQuaternionDegrees(Vector3f(0, 0, 2), 90);
    EXPECT_NEAR(turn.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(QuaternionAngle(Quaternionf::identity, turn), kPI * 0.5f, 1e-5f);
    EXPECT_EQ(QuaternionAngle(q, q), 0.0f);
    EXPECT_EQ(AxisAngleToQuaternion(Vector3f(1e-7f, 0, 0), 1.0f), Quaternionf::identity);

    Vector3f axis;
    float angle;
    QuaternionToAxisAngle(AxisAngleToQuaternion(Normalize(Vector3f(1, 2, -1)), 0.8f), axis, angle);
    EXPECT_NEAR(angle, 0.8f, 1e-5f);
    EXPECT_NEAR(axis.y, Normalize(Vector3f(1, 2, -1)).y, 1e-5f);
    QuaternionToAxisAngle(Quaternionf::identity, axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3f::xAxis);
    QuaternionToAxisAngle(Quaternionf(0, 0, 0, 0), axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3f::xAxis);
}
