#pragma once

// Hamilton quaternions: vector part first, scalar w last. a * b applies b first. The inverse of a unit
// quaternion is its conjugate; nothing here normalises unless it says so.

#include "Runtime/Math/Vector/Vector3f.h"

#include <cmath>

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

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
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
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
