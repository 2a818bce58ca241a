#pragma once

struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
};

static_assert(sizeof(Rectf) == 16);

inline constexpr bool operator==(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
