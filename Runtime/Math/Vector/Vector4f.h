#pragma once

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/ValueSerialization.h"

#include <cmath>

struct Vector4f
{
    float x, y, z, w;

    VELTO_SERIALIZE_COMPACT_VALUE("Vector4f", x, "x", "y", "z", "w")

    Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr float& operator[](int i) { return (&x)[i]; }
    constexpr const float& operator[](int i) const { return (&x)[i]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    static const Vector4f zero;
    static const Vector4f one;
};

inline constexpr Vector4f Vector4f::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4f Vector4f::one{1.0f, 1.0f, 1.0f, 1.0f};

static_assert(sizeof(Vector4f) == 16);

inline constexpr bool operator==(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline constexpr Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline constexpr Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline constexpr Vector4f operator*(const Vector4f& v, float s)
{
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
inline constexpr float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// True when every component differs by at most the tolerance (inclusive).
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float tolerance)
{
    return CompareFloatsApproximately(a.GetPtr(), b.GetPtr(), 4, tolerance);
}
