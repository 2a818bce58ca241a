#pragma once

#include "Runtime/Math/ValueSerialization.h"

#include <cmath>

struct Vector3f
{
    float x, y, z;

    VELTO_SERIALIZE_COMPACT_VALUE("Vector3f", x, "x", "y", "z")

    Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr float& operator[](int i) { return (&x)[i]; }
    constexpr const float& operator[](int i) const { return (&x)[i]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    constexpr Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinity;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinity{INFINITY, INFINITY, INFINITY};

static_assert(sizeof(Vector3f) == 12);

inline constexpr bool operator==(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline constexpr Vector3f operator-(const Vector3f& v)
{
    return {-v.x, -v.y, -v.z};
}
inline constexpr Vector3f operator*(const Vector3f& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline constexpr Vector3f operator*(float s, const Vector3f& v)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline constexpr Vector3f operator/(const Vector3f& v, float s)
{
    return {v.x / s, v.y / s, v.z / s};
}

inline constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline constexpr Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline constexpr Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
inline Vector3f Abs(const Vector3f& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Plain division by the length, for vectors known not to be degenerate.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// Lengths at or below this count as degenerate wherever a direction is formed.
inline constexpr float kVectorEpsilon = 1e-5f;

inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float length = Magnitude(v);
    return length > kVectorEpsilon ? v / length : fallback;
}

// Normalises without overflow or underflow for any finite input; components at or below 1e-5 in
// magnitude count as zero, and the zero vector gives (0, 1, 0).
Vector3f NormalizeRobust(const Vector3f& v);
// As above; also returns 1 / |v| through inverseLength (0 for the zero vector).
Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength);
