#include "Runtime/Math/Geometry/AreaUtility.h"

#include <cmath>

namespace
{
constexpr float kAreaPI = 3.1415927f;

// Twice the signed area of a polygon by the trapezoid rule on x and y.
inline float TrapezoidTerm(const Vector3f& a, const Vector3f& b)
{
    return (a.x - b.x) * (a.y + b.y);
}

inline float QuadTrapezoidSum(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d)
{
    return TrapezoidTerm(a, b) + TrapezoidTerm(b, c) + TrapezoidTerm(c, d) + TrapezoidTerm(d, a);
}

inline float TriangleTrapezoidSum(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return TrapezoidTerm(a, b) + TrapezoidTerm(b, c) + TrapezoidTerm(c, a);
}

inline float HalfFieldOfViewRadians(float fieldOfView)
{
    return fieldOfView * 0.5f / 360.0f * 2.0f * kAreaPI;
}

// The per-corner perspective scale: 1 / (L * A + B) * cot(half fov) * screen size / 2.
struct PerspectiveScale
{
    double cotangent, a, b, halfScreen;

    PerspectiveScale(float fieldOfView, float z1, float z2, float screenSize)
    {
        const double h = HalfFieldOfViewRadians(fieldOfView);
        cotangent = std::cos(h) / std::sin(h);
        a = (double(z2) + z1) / (double(z2) - z1);
        b = 2.0 * z1 * z2 / (double(z2) - z1);
        halfScreen = double(screenSize) * 0.5;
    }

    Vector3f Apply(const Vector3f& p) const
    {
        const double length = Magnitude(p);
        const float s = static_cast<float>(1.0 / (length * a + b) * cotangent * halfScreen);
        return {p.x * s, p.y * s, p.z};
    }
};

inline Vector3f ScaleXY(const Vector3f& p, float a, float b, float c)
{
    const float s = c / (Magnitude(p) * a + b);
    return {p.x * s, p.y * s, p.z};
}
} // namespace

float SignedTriangleArea2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& p2)
{
    return ((p1.x - p0.x) * (p1.y + p0.y) + (p2.x - p1.x) * (p1.y + p2.y) + (p0.x - p2.x) * (p2.y + p0.y)) * 0.5f;
}

float SignedTriangleArea2D(const Vector3f* triangle)
{
    return SignedTriangleArea2D(Vector2f(triangle[0].x, triangle[0].y), Vector2f(triangle[1].x, triangle[1].y),
                                Vector2f(triangle[2].x, triangle[2].y));
}

float TriangleArea3D(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    return 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
}

float ProjectedBoxArea(const Vector3f corners[8])
{
    static constexpr uint8_t kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 1, 5, 4},
                                             {4, 5, 7, 6}, {0, 1, 3, 2}, {2, 3, 7, 6}};
    float sum = 0.0f;
    for (const auto& face : kFaces)
        sum += std::fabs(QuadTrapezoidSum(corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]));
    return 0.5f * sum;
}

float PerspectiveBoxArea(const Vector3f corners[8], float fieldOfView, float z1, float z2, float screenSize)
{
    const PerspectiveScale scale(fieldOfView, z1, z2, screenSize);
    Vector3f scaled[8];
    for (int i = 0; i < 8; ++i)
        scaled[i] = scale.Apply(corners[i]);
    return ProjectedBoxArea(scaled);
}

float ScaledBoxArea(const Vector3f corners[8], float a, float b, float c)
{
    Vector3f scaled[8];
    for (int i = 0; i < 8; ++i)
        scaled[i] = ScaleXY(corners[i], a, b, c);
    return ProjectedBoxArea(scaled);
}

float PerspectiveTriangleArea(const Vector3f corners[3], float fieldOfView, float z1, float z2, float screenSize)
{
    const PerspectiveScale scale(fieldOfView, z1, z2, screenSize);
    return std::fabs(TriangleTrapezoidSum(scale.Apply(corners[0]), scale.Apply(corners[1]), scale.Apply(corners[2]))) *
           0.5f;
}

float ScaledTriangleArea(const Vector3f corners[3], float a, float b, float c)
{
    return std::fabs(TriangleTrapezoidSum(ScaleXY(corners[0], a, b, c), ScaleXY(corners[1], a, b, c),
                                          ScaleXY(corners[2], a, b, c))) *
           0.5f;
}

float TriangleViewWeight(const Vector3f corners[3], float fieldOfView, float b, float c, const Vector3f& point)
{
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[1];
    const Vector3f& p2 = corners[2];
    const Vector3f normal = NormalizeSafe(Cross(p0 - p1, p1 - p2));
    const float area = 0.5f * Magnitude(Cross(p2 - p0, p1 - p0));
    const Vector3f dir = point - (p0 + p1 + p2) * (1.0f / 3.0f);
    const float dist = Magnitude(dir);
    const float s = std::sin(HalfFieldOfViewRadians(fieldOfView));
    return area * s * b * c * s * std::fabs(Dot(normal, dir) / dist) / dist;
}

int ClipPolygonFrontOfPlane(int count, const Vector3f* points, const Plane& plane, uint8_t* classes, Vector3f* output)
{
    constexpr float kOnPlane = 0.001f;
    constexpr uint8_t kFront = 1, kOn = 0, kBack = 255;
    if (count <= 0)
        return count;

    bool anyFront = false, anyBack = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = plane.GetDistanceToPoint(points[i]);
        classes[i] = d > kOnPlane ? kFront : (d < -kOnPlane ? kBack : kOn);
        anyFront |= classes[i] == kFront;
        anyBack |= classes[i] == kBack;
    }
    if (!anyBack)
    {
        for (int i = 0; i < count; ++i)
            output[i] = points[i];
        return count;
    }
    if (!anyFront)
        return 0;

    auto crossing = [&](const Vector3f& back, const Vector3f& front)
    {
        const float db = plane.GetDistanceToPoint(back);
        const float t = db / (db - plane.GetDistanceToPoint(front));
        return back - (back - front) * t;
    };

    int written = 0;
    for (int k = 0, j = count - 1; k < count; j = k++)
    {
        if (classes[k] != kBack)
        {
            if (classes[k] == kFront && classes[j] == kBack)
                output[written++] = crossing(points[j], points[k]);
            output[written++] = points[k];
        }
        else if (classes[j] == kFront)
            output[written++] = crossing(points[k], points[j]);
    }
    return written;
}
