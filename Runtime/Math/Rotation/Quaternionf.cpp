#include "Runtime/Math/Rotation/Quaternionf.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include <algorithm>
#include <cmath>

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v + 2w(u x v) + 2u x (u x v), with u the vector part.
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf end = b;
    if (d < 0.0f)
    {
        d = -d;
        end = -b;
    }
    if (d < 0.95f)
    {
        const float theta = std::acos(d);
        const float inverseSin = 1.0f / std::sin(theta);
        const float wa = std::sin((1.0f - t) * theta) * inverseSin;
        const float wb = std::sin(t * theta) * inverseSin;
        return a * wa + end * wb;
    }
    // Near-parallel: the arc is short enough for a normalised straight line.
    return Normalize(a + (end - a) * t);
}

Quaternionf SlerpClamped(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Slerp(a, b, Clamp01(t));
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf end = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (end - a) * t);
}

Quaternionf LerpClamped(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Lerp(a, b, Clamp01(t));
}

float QuaternionAngle(const Quaternionf& a, const Quaternionf& b)
{
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    const float length = Magnitude(axis);
    if (!(length > 1e-6f))
        return Quaternionf::identity;
    const float half = radians * 0.5f;
    const Vector3f v = axis / length * std::sin(half);
    return {v.x, v.y, v.z, std::cos(half)};
}

Quaternionf AxisAngleToQuaternionDegrees(const Vector3f& axis, float degrees)
{
    return AxisAngleToQuaternion(axis, degrees / 360.0f * kTwoPI);
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& radians)
{
    const float length = Magnitude(q);
    if (length < 1e-5f)
    {
        radians = 0.0f;
        axis = Vector3f::xAxis;
        return;
    }
    const float c = q.w / length;
    radians = 2.0f * std::acos(c);
    if (std::fabs(radians) <= 1e-6f)
        axis = Vector3f::xAxis;
    else
        axis = Vector3f(q.x, q.y, q.z) / length / std::sqrt(1.0f - c * c);
}
