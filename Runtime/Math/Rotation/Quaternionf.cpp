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

Matrix3x3f RotationMatrixFromQuaternion(const Quaternionf& q)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix3x3f m;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
    return m;
}

Matrix4x4f QuaternionToMatrix(const Quaternionf& q)
{
    Matrix4x4f m;
    m.MakeFromMatrix3x3(RotationMatrixFromQuaternion(q));
    return m;
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    // The "+ 1" of the textbook form is the scale of a unit rotation; a uniformly scaled rotation
    // needs its own scale there, or the normalised result leans towards w (or the largest axis).
    float scale = std::sqrt(
        (SqrMagnitude(m.GetColumn(0)) + SqrMagnitude(m.GetColumn(1)) + SqrMagnitude(m.GetColumn(2))) * (1.0f / 3.0f));
    if (!(scale > 0.0f))
        scale = 1.0f;

    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + scale);
        const float k = 0.5f / r;
        q.w = r * 0.5f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * k;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * k;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * k;
    }
    else
    {
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + scale);
        const float f = 0.5f / r;
        q[i] = r * 0.5f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    return Normalize(q);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    Matrix3x3f block;
    block.FromMatrix4x4(m);
    return MatrixToQuaternion(block);
}
