#include "Runtime/Math/Outline/OutlinePath.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int32_t kNoCode = -1;

// Direction code of a step between neighbouring lattice points (counter-clockwise from (1, -1)).
int32_t DirectionCode(float dx, float dy)
{
    const int sx = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    const int sy = dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
    static const int32_t kCodes[3][3] = {
        // sy = -1, 0, 1
        {6, 5, 4},       // sx = -1
        {7, kNoCode, 3}, // sx = 0
        {0, 1, 2},       // sx = 1
    };
    return kCodes[sx + 1][sy + 1];
}

Vector2f NormalisedOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector2f(0.0f, 0.0f);
}
} // namespace

bool OutlinePath::SimplifyAndOffset(float outlineOffset)
{
    const int32_t n = VertexCount();
    if (n < 3)
        return false;

    // Corners: where the run of step directions stops being a straight or gently bending line.
    std::vector<int32_t> corners{0};
    int32_t previousCode = kNoCode;
    uint32_t seen = 0;
    for (int32_t a = 0; a < n; ++a)
    {
        const OutlineVertex& from = vertices[a];
        const OutlineVertex& to = vertices[(a + 1) % n];
        const int32_t code = DirectionCode(to.x - from.x, to.y - from.y);
        if (code == kNoCode)
            continue;
        seen |= 1u << code;
        if (previousCode == kNoCode)
        {
            previousCode = code;
            continue;
        }
        const bool bends = code == previousCode || code == (previousCode + 1) % 8 || code == (previousCode + 7) % 8;
        if (bends && __builtin_popcount(seen) <= 2)
            continue;
        seen = 0;
        corners.push_back(a);
        previousCode = kNoCode;
    }

    std::vector<int32_t> kept;
    for (size_t j = 1; j < corners.size(); ++j)
        SimplifySpan(corners[j - 1], corners[j], kept);
    SimplifySpan(corners.back(), corners[0], kept);

    OutlineVertexArray simplified;
    simplified.reserve(kept.size());
    for (int32_t k : kept)
        simplified.push_back(vertices[k]);
    vertices.swap(simplified);

    // All normals first: each is taken from the unmoved neighbours.
    for (int32_t i = 0; i < VertexCount(); ++i)
        ComputeNormal(i);
    for (OutlineVertex& v : vertices)
    {
        v.x += v.nx * outlineOffset;
        v.y += v.ny * outlineOffset;
    }
    return true;
}

void OutlinePath::SimplifySpan(int32_t from, int32_t to, std::vector<int32_t>& kept) const
{
    const int32_t n = VertexCount();
    // Depth first, first half before second, without recursion: a long straight-ish run would nest
    // as deep as it has vertices.
    struct Span
    {
        int32_t from, to;
    };
    std::vector<Span> pending{{from, to}};
    while (!pending.empty())
    {
        const Span span = pending.back();
        pending.pop_back();
        const int32_t i = span.from;
        const int32_t j = span.to;
        if ((i + 1) % n == j || i == j)
        {
            kept.push_back(j);
            continue;
        }
        const OutlineVertex& vi = vertices[i];
        const OutlineVertex& vj = vertices[j];
        const float a = vi.y - vj.y;
        const float b = vj.x - vi.x;
        const float c = -(vi.x * a + vi.y * b);
        int32_t farthest = i;
        float largest = -1.0f;
        for (int32_t k = i;; k = (k + 1) % n)
        {
            const float value = std::fabs(a * vertices[k].x + b * vertices[k].y + c);
            if (value > largest)
            {
                largest = value;
                farthest = k;
            }
            if (k == j)
                break;
        }
        const double limit = std::fabs(double(b)) / 2.0 > std::fabs(double(a)) / 2.0 ? std::fabs(double(b)) / 2.0
                                                                                     : std::fabs(double(a)) / 2.0;
        // A farthest vertex at an end would split the span into itself.
        if (double(largest) > limit && farthest != i && farthest != j)
        {
            pending.push_back({farthest, j});
            pending.push_back({i, farthest});
        }
        else
            kept.push_back(j);
    }
}

bool OutlinePath::ComputeNormal(int32_t index)
{
    if (VertexCount() < 3)
        return false;
    const OutlineVertex& previous = Vertex(index - 1);
    OutlineVertex& current = Vertex(index);
    const OutlineVertex& next = Vertex(index + 1);
    const Vector2f e1 = NormalisedOrZero(Vector2f(current.y - previous.y, previous.x - current.x));
    const Vector2f e2 = NormalisedOrZero(Vector2f(next.y - current.y, current.x - next.x));
    const Vector2f normal = NormalisedOrZero(e1 + e2);
    current.nx = normal.x;
    current.ny = normal.y;
    return true;
}

void OutlinePath::UpdateBounds()
{
    OutlineBounds b = {3.4028235e38f, 3.4028235e38f, 1.1754944e-38f, 1.1754944e-38f};
    for (const OutlineVertex& v : vertices)
    {
        b.minX = v.x < b.minX ? v.x : b.minX;
        b.minY = v.y < b.minY ? v.y : b.minY;
        b.maxX = v.x > b.maxX ? v.x : b.maxX;
        b.maxY = v.y > b.maxY ? v.y : b.maxY;
    }
    auto clamp = [](float value, int32_t size)
    {
        if (value < 0.0f)
            return 0.0f;
        return value > float(size) ? float(size) : value;
    };
    bounds.minX = clamp(b.minX, width);
    bounds.maxX = clamp(b.maxX, width);
    bounds.minY = clamp(b.minY, height);
    bounds.maxY = clamp(b.maxY, height);
}

void OutlinePath::SetImageSize(int32_t imageWidth, int32_t imageHeight)
{
    width = imageWidth;
    height = imageHeight;
    UpdateBounds();
}

void OutlinePath::RemoveCollinearVertices(OutlineVertexArray& v)
{
    // One pass with a write cursor: the vertex under test is checked against the last kept vertex and
    // the next original one, as erasing it in place would.
    if (v.size() >= 3)
    {
        size_t written = 1;
        OutlineVertex candidate = v[1];
        for (size_t k = 2; k < v.size(); ++k)
        {
            if (!IsPointNearSegment2D(OutlinePosition(candidate), OutlinePosition(v[written - 1]),
                                      OutlinePosition(v[k])))
                v[written++] = candidate;
            candidate = v[k];
        }
        v[written++] = candidate;
        v.resize(written);
    }
    if (v.size() >= 3 && IsPointNearSegment2D(OutlinePosition(v[0]), OutlinePosition(v.back()), OutlinePosition(v[1])))
        v.erase(v.begin());
    if (v.size() >= 3 &&
        IsPointNearSegment2D(OutlinePosition(v.back()), OutlinePosition(v[v.size() - 2]), OutlinePosition(v[0])))
        v.pop_back();
}

bool SegmentsIntersect2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d)
{
    // Each product is rounded to single precision before the differences are taken in double.
    const float den1 = (d.y - c.y) * (b.x - a.x);
    const float den2 = (d.x - c.x) * (b.y - a.y);
    const float ua1 = (d.x - c.x) * (a.y - c.y);
    const float ua2 = (d.y - c.y) * (a.x - c.x);
    const float ub1 = (b.x - a.x) * (a.y - c.y);
    const float ub2 = (b.y - a.y) * (a.x - c.x);
    const double den = double(den1) - double(den2);
    if (std::fabs(den) < 1e-5)
        return false;
    const double ua = (double(ua1) - double(ua2)) / den;
    const double ub = (double(ub1) - double(ub2)) / den;
    return ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0;
}

float PointSegmentDistance2D(const Vector2f& point, const Vector2f& start, const Vector2f& end)
{
    const Vector2f u = end - start;
    const float g = Dot(u, point - start);
    if (g <= 0.0f)
        return Magnitude(point - start);
    const float lengthSquared = SqrMagnitude(u);
    if (g >= lengthSquared)
        return Magnitude(point - end);
    return Magnitude(point - (start + u * (g / lengthSquared)));
}

bool IsPointNearSegment2D(const Vector2f& point, const Vector2f& start, const Vector2f& end)
{
    return PointSegmentDistance2D(point, start, end) <= 1e-4f;
}

bool ClipSideContains(const OutlineBounds& bounds, const Vector2f& point, int32_t side)
{
    switch (side)
    {
    case kClipKeepAboveMinX:
        return point.x >= bounds.minX;
    case kClipKeepBelowMaxX:
        return point.x <= bounds.maxX;
    case kClipKeepBelowMaxY:
        return point.y <= bounds.maxY;
    case kClipKeepAboveMinY:
        return point.y >= bounds.minY;
    default:
        return false;
    }
}

Vector2f ClipSideIntersection(const OutlineBounds& bounds, const Vector2f& first, const Vector2f& second, int32_t side)
{
    const double m = (double(second.y) - double(first.y)) / (double(second.x) - double(first.x));
    const double b = double(first.y) - m * double(first.x);
    switch (side)
    {
    case kClipKeepAboveMinX:
    case kClipKeepBelowMaxX:
    {
        const double x = side == kClipKeepAboveMinX ? bounds.minX : bounds.maxX;
        return Vector2f(float(x), float(m * x + b));
    }
    case kClipKeepBelowMaxY:
    case kClipKeepAboveMinY:
    {
        const double y = side == kClipKeepBelowMaxY ? bounds.maxY : bounds.minY;
        if (std::isinf(m) || std::isnan(m))
            return Vector2f(first.x, float(y));
        return Vector2f(float((y - b) / m), float(y));
    }
    default:
        return Vector2f(0.0f, 0.0f);
    }
}
