#pragma once

// RGBA32 test images drawn from rectangles and discs, and checks on traced outlines.

#include "Runtime/Math/Outline/OutlinePath.h"

#include <cstdint>
#include <vector>

struct OutlineTestImage
{
    int32_t width, height;
    std::vector<uint8_t> rgba;

    OutlineTestImage(int32_t w, int32_t h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}

    uint8_t& Alpha(int32_t x, int32_t y) { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
    // Pixels [x0, x1) x [y0, y1).
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t alpha = 255)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Alpha(x, y) = alpha;
    }
    void Disc(float cx, float cy, float radius, uint8_t alpha = 255)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= radius * radius)
                    Alpha(x, y) = alpha;
            }
    }
    const uint8_t* Pixels() const { return rgba.data(); }
};

// Twice the signed area (positive counter-clockwise).
inline double SignedArea2(const OutlineVertexArray& v)
{
    double sum = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const OutlineVertex& a = v[i];
        const OutlineVertex& b = v[(i + 1) % v.size()];
        sum += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    return sum;
}

// True when two edges that share no end point cross properly (touching and collinear overlaps do not
// count), checked exactly in double precision.
inline bool HasProperSelfCrossing(const OutlineVertexArray& v)
{
    const size_t n = v.size();
    auto orient = [](const OutlineVertex& a, const OutlineVertex& b, const OutlineVertex& c)
    {
        const double s = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        return s > 0 ? 1 : (s < 0 ? -1 : 0);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
        {
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            const OutlineVertex& a = v[i];
            const OutlineVertex& b = v[(i + 1) % n];
            const OutlineVertex& c = v[j];
            const OutlineVertex& d = v[(j + 1) % n];
            if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0)
                return true;
        }
    return false;
}
