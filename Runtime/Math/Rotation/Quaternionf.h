#pragma once

// Hamilton quaternions: vector part first, scalar w last. a * b applies b first. The inverse of a unit
// quaternion is its conjugate; nothing here normalises unless it says so.

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/ValueSerialization.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cmath>

struct Quaternionf
{
    float x, y, z, w;

    VELTO_SERIALIZE_COMPACT_VALUE("Quaternionf", x, "x", "y", "z", "w")

    Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr float& operator[](int i) { return (&x)[i]; }
    constexpr const float& operator[](int i) const { return (&x)[i]; }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity{0.0f, 0.0f, 0.0f, 1.0f};

static_assert(sizeof(Quaternionf) == 16);

inline constexpr bool operator==(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline constexpr Quaternionf operator-(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}
inline constexpr Quaternionf operator*(const Quaternionf& q, float s)
{
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
inline constexpr Quaternionf operator/(const Quaternionf& q, float s)
{
    return {q.x / s, q.y / s, q.z / s, q.w / s};
}

// Hamilton product.
inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
inline constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
inline constexpr Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

// Rotates v by the unit quaternion q.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    return CompareFloatsApproximately(&a.x, &b.x, 4, tolerance);
}

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf SlerpClamped(const Quaternionf& a, const Quaternionf& b, float t);
// Normalised linear interpolation along the shorter arc.
Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf LerpClamped(const Quaternionf& a, const Quaternionf& b, float t);
// The angle in radians between two unit rotations.
float QuaternionAngle(const Quaternionf& a, const Quaternionf& b);

// An axis shorter than 1e-6 gives the identity; the axis is normalised otherwise.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians);
Quaternionf AxisAngleToQuaternionDegrees(const Vector3f& axis, float degrees);
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f& axis, float& radians);

// Matrices of unit quaternions.
Matrix3x3f RotationMatrixFromQuaternion(const Quaternionf& q);
Matrix4x4f QuaternionToMatrix(const Quaternionf& q);
// The result is normalised, so a uniformly scaled rotation gives its unit rotation; a zero matrix
// gives (1, 0, 0, 0).
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);

// Inline: transforms, animation and particles convert per object and per frame.
namespace detail
{
// Writes the rotation block of a unit quaternion into a column-major matrix with the given column stride.
template <int kStride>
[[gnu::always_inline]] inline void WriteRotation(const Quaternionf& q, float* m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[kStride] = xy - wz;
    m[kStride + 1] = 1.0f - (xx + zz);
    m[kStride + 2] = yz + wx;
    m[2 * kStride] = xz + wy;
    m[2 * kStride + 1] = yz - wx;
    m[2 * kStride + 2] = 1.0f - (xx + yy);
}

// Shoemake's construction scaled by 2r, which the final normalisation removes: one square root and
// one division. The "+ 1" of the unit-rotation form is the matrix's own scale here (the length of
// its first column), so a uniformly scaled rotation gives its unit rotation too.
template <int kStride>
[[gnu::always_inline]] inline Quaternionf RotationToQuaternion(const float* m)
{
    auto at = [m](int r, int c) { return m[r + c * kStride]; };
    float scale = std::sqrt(at(0, 0) * at(0, 0) + at(1, 0) * at(1, 0) + at(2, 0) * at(2, 0));
    if (!(scale > 0.0f))
        scale = 1.0f;

    Quaternionf q;
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    if (trace > 0.0f)
    {
        q.w = trace + scale;
        q.x = at(2, 1) - at(1, 2);
        q.y = at(0, 2) - at(2, 0);
        q.z = at(1, 0) - at(0, 1);
    }
    else
    {
        int i = 0;
        if (at(1, 1) > at(0, 0))
            i = 1;
        if (at(2, 2) > at(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        q[i] = at(i, i) - at(j, j) - at(k, k) + scale;
        q.w = at(k, j) - at(j, k);
        q[j] = at(j, i) + at(i, j);
        q[k] = at(k, i) + at(i, k);
    }
    return q * (1.0f / std::sqrt(Dot(q, q)));
}
} // namespace detail

inline Matrix3x3f RotationMatrixFromQuaternion(const Quaternionf& q)
{
    Matrix3x3f m;
    detail::WriteRotation<3>(q, m.m_Data);
    return m;
}

inline Matrix4x4f QuaternionToMatrix(const Quaternionf& q)
{
    Matrix4x4f m;
    detail::WriteRotation<4>(q, m.m_Data);
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[12] = m.m_Data[13] = m.m_Data[14] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

inline Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    return detail::RotationToQuaternion<3>(m.m_Data);
}

inline Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return detail::RotationToQuaternion<4>(m.m_Data);
}
