#include "Runtime/Math/Rotation/EulerAngles.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace
{
Quaternionf AxisTurn(int axis, float radians)
{
    Quaternionf q(0, 0, 0, std::cos(radians * 0.5f));
    q[axis] = std::sin(radians * 0.5f);
    return q;
}

// The rotation built turn by turn, in the order the axes act.
Quaternionf ComposeActing(const Vector3f& angles, const int (&actingAxes)[3])
{
    Quaternionf q = Quaternionf::identity;
    for (int axis : actingAxes)
        q = AxisTurn(axis, angles[axis]) * q;
    return q;
}

constexpr int kActingAxes[kRotationOrderCount][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

void ExpectAngles(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(EulerAngles, EveryOrderComposesAndRoundTrips)
{
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        SCOPED_TRACE(order);
        const Quaternionf q = QuaternionFromEuler(angles, order);
        EXPECT_TRUE(CompareApproximately(q, ComposeActing(angles, kActingAxes[order]), 1e-6f));
        ExpectAngles(EulerFromQuaternion(q, order), angles, 1e-5f);
        ExpectAngles(EulerFromQuaternion(Quaternionf::identity, order), Vector3f::zero, 0.0f);
    }
}

TEST(EulerAngles, DefaultOrderMatchesTheEulerMatrix)
{
    const Vector3f angles(0.4f, 1.2f, -0.6f);
    const glm::quat g = glm::quat_cast(glm::eulerAngleYXZ(angles.y, angles.x, angles.z));
    const Quaternionf q = QuaternionFromEuler(angles);
    EXPECT_TRUE(CompareApproximately(q, Quaternionf(g.x, g.y, g.z, g.w), 1e-6f) ||
                CompareApproximately(q, Quaternionf(-g.x, -g.y, -g.z, -g.w), 1e-6f));
    Matrix3x3f m;
    m.SetEuler(angles);
    EXPECT_TRUE(CompareApproximately(m, RotationMatrixFromQuaternion(q), 1e-6f));
}

TEST(EulerAngles, GimbalLockDropsTheFirstActingAngle)
{
    const Vector3f locked = EulerFromQuaternion(QuaternionFromEuler(Vector3f(0, kPI * 0.5f, 0), kOrderXYZ), kOrderXYZ);
    ExpectAngles(locked, Vector3f(0, kPI * 0.5f, 0), 1e-3f);
    ExpectAngles(EulerFromQuaternion(QuaternionFromEuler(Vector3f(0.4f, kPI * 0.5f, 1.3f), kOrderXYZ), kOrderXYZ),
                 Vector3f(0, kPI * 0.5f, 0.9f), 1e-3f);

    // In every order, the extracted angles at lock still describe the same rotation.
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        SCOPED_TRACE(order);
        const int middle = kActingAxes[order][1];
        Vector3f angles(0.4f, 0.7f, 1.3f);
        angles[middle] = -kPI * 0.5f;
        const Quaternionf q = QuaternionFromEuler(angles, order);
        const Vector3f extracted = EulerFromQuaternion(q, order);
        EXPECT_EQ(extracted[kActingAxes[order][0]], 0.0f);
        const Quaternionf back = QuaternionFromEuler(extracted, order);
        EXPECT_NEAR(std::fabs(Dot(back, q)), 1.0f, 1e-4f);
    }
}

TEST(EulerAngles, OutOfRangeOrderLogsAndUsesTheDefaultOrder)
{
    CoreLogCapture log;
    EXPECT_EQ(SanitizeRotationOrder(3), kOrderYXZ);
    EXPECT_TRUE(log.Lines().empty());
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    const Quaternionf expected = QuaternionFromEuler(angles, kOrderDefault);
    for (int32_t bad : {6, -1, 1 << 30, INT32_MIN})
    {
        log.Clear();
        EXPECT_EQ(QuaternionFromEuler(angles, bad), expected) << bad;
        ExpectAngles(EulerFromQuaternion(expected, bad), angles, 1e-5f);
        const std::string message = "Invalid rotation order " + std::to_string(bad) +
                                    ". Expected 0 to 5; the default order ZXY is used instead.";
        ASSERT_EQ(log.Lines().size(), 2u) << bad;
        for (const CapturedLogLine& line : log.Lines())
        {
            EXPECT_EQ(line.text, message);
            EXPECT_EQ(line.mode, kLogModeError);
        }
    }
}
