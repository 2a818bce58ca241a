#pragma once

#include "Runtime/Math/ValueSerialization.h"

#include <cmath>

struct Vector2f
{
    float x, y;

    VELTO_SERIALIZE_COMPACT_VALUE("Vector2f", x, "x", "y")

    Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    constexpr float& operator[](int i) { return (&x)[i]; }
    constexpr const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinity;
};

inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};
inline constexpr Vector2f Vector2f::xAxis{1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis{0.0f, 1.0f};
inline constexpr Vector2f Vector2f::infinity{INFINITY, INFINITY};

static_assert(sizeof(Vector2f) == 8);

inline constexpr bool operator==(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
inline constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return {a.x + b.x, a.y + b.y};
}
inline constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return {a.x - b.x, a.y - b.y};
}
inline constexpr Vector2f operator-(const Vector2f& v)
{
    return {-v.x, -v.y};
}
inline constexpr Vector2f operator*(const Vector2f& v, float s)
{
    return {v.x * s, v.y * s};
}
inline constexpr Vector2f operator*(float s, const Vector2f& v)
{
    return {v.x * s, v.y * s};
}
inline constexpr Vector2f operator/(const Vector2f& v, float s)
{
    return {v.x / s, v.y / s};
}

inline constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline constexpr float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return {a.x * b.x, a.y * b.y};
}
inline constexpr Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
