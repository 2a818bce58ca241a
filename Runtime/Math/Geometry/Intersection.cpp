#include "Runtime/Math/Geometry/Intersection.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "Runtime/Math/Vector/Vector2f.h"

#include "Runtime/Math/Geometry/BoundsUtility.h"

namespace
{
constexpr float kDegenerateSegment = 1e-5f;
constexpr float kTriangleSnap = 1e-6f;

inline Vector3f MatrixColumn(const Matrix4x4f& m, int c)
{
    return {m.m_Data[4 * c], m.m_Data[4 * c + 1], m.m_Data[4 * c + 2]};
}

// Squared distance between the closest points of segments p0..p1 and q0..q1.
float SqrDistanceSegmentSegment(const Vector3f& p0, const Vector3f& p1, const Vector3f& q0, const Vector3f& q1)
{
    const Vector3f u = p1 - p0;
    const Vector3f v = q1 - q0;
    const Vector3f r = p0 - q0;
    const float a = Dot(u, u), b = Dot(u, v), c = Dot(v, v);
    const float dd = Dot(u, r), ee = Dot(v, r);
    const float den = a * c - b * b;

    enum class Clamp
    {
        None,
        EndOfQ,   // t = 1, s free
        StartOfQ, // t = 0, s free
    };
    float s = 0.0f, t = 0.0f;
    Clamp clamp = Clamp::None;
    const float sN = b * ee - c * dd;
    if (den > 1e-5f && sN > 0.0f)
    {
        if (sN < den)
        {
            const float tN = a * ee - b * dd;
            if (tN >= den)
                clamp = Clamp::EndOfQ;
            else if (tN <= 0.0f)
                clamp = Clamp::StartOfQ;
            else
            {
                s = sN / den;
                t = tN / den;
            }
        }
        else
        {
            s = 1.0f;
            const float tN = ee + b;
            if (tN >= c)
                clamp = Clamp::EndOfQ;
            else if (tN <= 0.0f)
                clamp = Clamp::StartOfQ;
            else
                t = tN / c;
        }
    }
    else
    {
        // Nearly parallel, or the closest point of the lines lies before p0.
        if (ee >= c)
            clamp = Clamp::EndOfQ;
        else if (ee <= 0.0f)
            clamp = Clamp::StartOfQ;
        else
            t = ee / c;
    }
    if (clamp == Clamp::EndOfQ)
    {
        t = 1.0f;
        const float n = b - dd;
        s = n <= 0.0f ? 0.0f : (n >= a ? 1.0f : n / a);
    }
    else if (clamp == Clamp::StartOfQ)
    {
        t = 0.0f;
        const float n = -dd;
        s = n <= 0.0f ? 0.0f : (n >= a ? 1.0f : n / a);
    }
    return SqrMagnitude((p0 + u * s) - (q0 + v * t));
}

// Squared distance from p to triangle a, b, c by the sign regions of the unclamped barycentric
// parameters (s along b - a, t along c - a, both scaled by det).
float SqrDistancePointTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f e0 = b - a;
    const Vector3f e1 = c - a;
    const Vector3f d = a - p;
    const float aa = Dot(e0, e0), bb = Dot(e0, e1), cc = Dot(e1, e1);
    const float dd = Dot(e0, d), ee = Dot(e1, d), ff = Dot(d, d);
    const float det = aa * cc - bb * bb;
    float s = bb * ee - cc * dd;
    float t = bb * dd - aa * ee;

    // Minimum of the distance along the edge from a through the parameter with coefficients (x2, x1).
    auto clampedEdge = [](float linear, float quadratic)
    { return linear >= 0.0f ? 0.0f : (-linear >= quadratic ? 1.0f : -linear / quadratic); };
    // Minimum on the edge b..c, parameterised by s with t = 1 - s.
    auto onEdgeBC = [&](float& s_, float& t_)
    {
        const float numer = cc + ee - bb - dd;
        const float denom = aa - 2.0f * bb + cc;
        s_ = numer <= 0.0f ? 0.0f : (numer >= denom ? 1.0f : numer / denom);
        t_ = 1.0f - s_;
    };

    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            if (t < 0.0f && dd < 0.0f)
            {
                t = 0.0f;
                s = clampedEdge(dd, aa);
            }
            else
            {
                s = 0.0f;
                t = clampedEdge(ee, cc);
            }
        }
        else if (t < 0.0f)
        {
            t = 0.0f;
            s = clampedEdge(dd, aa);
        }
        else
        {
            if (det == 0.0f)
                return FLT_MAX;
            const float inverse = 1.0f / det;
            s *= inverse;
            t *= inverse;
        }
    }
    else if (s < 0.0f)
    {
        if (cc + ee > bb + dd)
            onEdgeBC(s, t);
        else
        {
            s = 0.0f;
            t = cc + ee <= 0.0f ? 1.0f : clampedEdge(ee, cc);
        }
    }
    else if (t < 0.0f)
    {
        if (aa + dd > bb + ee)
            onEdgeBC(s, t);
        else
        {
            t = 0.0f;
            s = aa + dd <= 0.0f ? 1.0f : clampedEdge(dd, aa);
        }
    }
    else
        onEdgeBC(s, t);

    return aa * s * s + 2.0f * bb * s * t + cc * t * t + 2.0f * dd * s + 2.0f * ee * t + ff;
}
} // namespace

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return sphere.radius * sphere.radius > SqrDistancePointAABB(box, sphere.center);
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return sphere.radius * sphere.radius >= SqrDistancePointAABB(box, sphere.center);
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& localToWorld, uint32_t transformType,
                                    const Sphere& sphere)
{
    constexpr uint32_t kNonUniformScale = 2;
    const Vector3f columns[3] = {MatrixColumn(localToWorld, 0), MatrixColumn(localToWorld, 1),
                                 MatrixColumn(localToWorld, 2)};
    if (transformType != kNonUniformScale)
    {
        const float k = transformType == 0 ? 1.0f : 1.0f / Magnitude(columns[0]);
        const Vector3f d = sphere.center - MatrixColumn(localToWorld, 3);
        const Vector3f local = Vector3f(Dot(columns[0], d), Dot(columns[1], d), Dot(columns[2], d)) * (k * k);
        return IntersectAABBSphere(box, Sphere(local, sphere.radius * k));
    }

    const Vector3f worldCenter = localToWorld.MultiplyPoint3(box.m_Center);
    const Vector3f d = sphere.center - worldCenter;
    const float radiusSqr = sphere.radius * sphere.radius;
    if (SqrMagnitude(d) < radiusSqr)
        return true;

    float lengths[3];
    Vector3f axes[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(columns[i]);
        axes[i] = lengths[i] != 0.0f ? columns[i] / lengths[i] : columns[i];
    }
    const float skew = std::fmax(std::fabs(Dot(axes[0], axes[1])),
                                 std::fmax(std::fabs(Dot(axes[1], axes[2])), std::fabs(Dot(axes[2], axes[0]))));
    const bool skewed = skew > 1e-4f;

    Vector3f normals[3];
    float halfThickness[3];
    if (!skewed)
    {
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = axes[i];
            halfThickness[i] = box.m_Extent[i] * lengths[i];
        }
    }
    else
    {
        // The face normals of a sheared box are the columns of the inverse transpose of its axes.
        Matrix4x4f basis, inverse;
        basis.SetAxes(axes[0], axes[1], axes[2]);
        InvertAffineMatrix(basis, inverse);
        inverse.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = NormalizeSafe(MatrixColumn(inverse, i));
            halfThickness[i] = box.m_Extent[i] * Dot(columns[i], normals[i]);
        }
    }

    float gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::fmax(std::fabs(Dot(normals[i], d)) - std::fabs(halfThickness[i]), 0.0f);
    if (!skewed)
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < radiusSqr;
    return std::fmax(gaps[0], std::fmax(gaps[1], gaps[2])) < sphere.radius;
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    const float r = a.radius + b.radius;
    return r * r > SqrMagnitude(a.center - b.center);
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    const float r = a.radius + b.radius;
    return r * r >= SqrMagnitude(a.center - b.center);
}

float SqrDistancePointSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end)
{
    const Vector3f direction = end - start;
    const float lengthSqr = SqrMagnitude(direction);
    float t = 0.0f;
    if (lengthSqr >= kDegenerateSegment)
    {
        t = Dot(point - start, direction) / lengthSqr;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return SqrMagnitude(point - (start + direction * t));
}

bool IntersectCapsulePoint(const Capsule& capsule, const Vector3f& point)
{
    return capsule.radius * capsule.radius > SqrDistancePointSegment(point, capsule.start, capsule.end);
}

bool IntersectCapsuleSphere(const Capsule& capsule, const Sphere& sphere)
{
    const float r = capsule.radius + sphere.radius;
    return r * r >= SqrDistancePointSegment(sphere.center, capsule.start, capsule.end);
}

bool IntersectCapsuleCapsule(const Capsule& a, const Capsule& b)
{
    const float r = a.radius + b.radius;
    return r * r >= SqrDistanceSegmentSegment(a.start, a.end, b.start, b.end);
}

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const float radiusSqr = sphere.radius * sphere.radius;
    if (radiusSqr >= SqrMagnitude(b - sphere.center) || radiusSqr >= SqrMagnitude(c - sphere.center) ||
        radiusSqr >= SqrMagnitude(a - sphere.center))
        return true;
    // The quadratic form can come out slightly negative by rounding.
    return radiusSqr >= std::fabs(SqrDistancePointTriangle(sphere.center, a, b, c));
}

namespace
{
struct TriangleInterval
{
    float projected[2];
    Vector3f points[2];
};

// Signed distances of three points to the plane of a triangle, with near-zero values snapped to 0.
void SnappedPlaneDistances(const Vector3f& normal, float planeDistance, const Vector3f (&points)[3], float (&out)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        out[i] = Dot(normal, points[i]) + planeDistance;
        if (std::fabs(out[i]) < kTriangleSnap)
            out[i] = 0.0f;
    }
}

inline bool AllOnOneSide(const float (&d)[3])
{
    return d[0] * d[1] > 0.0f && d[0] * d[2] > 0.0f;
}

// Where the triangle crosses the other triangle's plane: the two crossing points on the edges from the
// vertex that lies alone on its side, and their coordinates on the projection axis. false when the
// triangle lies in the plane.
bool CrossingInterval(const Vector3f (&v)[3], const float (&dist)[3], int axis, TriangleInterval& out)
{
    int lone;
    if (dist[0] * dist[1] > 0.0f)
        lone = 2;
    else if (dist[0] * dist[2] > 0.0f)
        lone = 1;
    else if (dist[1] * dist[2] > 0.0f || dist[0] != 0.0f)
        lone = 0;
    else if (dist[1] != 0.0f)
        lone = 1;
    else if (dist[2] != 0.0f)
        lone = 2;
    else
        return false;

    const int others[2] = {(lone + 1) % 3, (lone + 2) % 3};
    for (int i = 0; i < 2; ++i)
    {
        const int o = others[i];
        const float t = dist[lone] / (dist[lone] - dist[o]);
        out.points[i] = v[lone] + (v[o] - v[lone]) * t;
        out.projected[i] = v[lone][axis] + (v[o][axis] - v[lone][axis]) * t;
    }
    if (out.projected[0] > out.projected[1])
    {
        std::swap(out.projected[0], out.projected[1]);
        std::swap(out.points[0], out.points[1]);
    }
    return true;
}

inline float Orient2D(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool OnSegment2D(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
           p.y <= std::fmax(a.y, b.y);
}

bool SegmentsIntersect2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& q0, const Vector2f& q1)
{
    const float d1 = Orient2D(q0, q1, p0), d2 = Orient2D(q0, q1, p1);
    const float d3 = Orient2D(p0, p1, q0), d4 = Orient2D(p0, p1, q1);
    if (((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) &&
        ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f)))
        return true;
    return (d1 == 0.0f && OnSegment2D(q0, q1, p0)) || (d2 == 0.0f && OnSegment2D(q0, q1, p1)) ||
           (d3 == 0.0f && OnSegment2D(p0, p1, q0)) || (d4 == 0.0f && OnSegment2D(p0, p1, q1));
}

bool PointInTriangle2D(const Vector2f& p, const Vector2f (&t)[3])
{
    const float a = Orient2D(t[0], t[1], p), b = Orient2D(t[1], t[2], p), c = Orient2D(t[2], t[0], p);
    return (a >= 0.0f && b >= 0.0f && c >= 0.0f) || (a <= 0.0f && b <= 0.0f && c <= 0.0f);
}

// Both triangles lie in the plane with this normal: test them in 2D on the two axes other than the
// normal's largest component.
bool CoplanarTrianglesIntersect(const Vector3f& normal, const Vector3f (&v)[3], const Vector3f (&u)[3])
{
    const Vector3f n = Abs(normal);
    int i0, i1;
    if (n.x > n.y)
    {
        if (n.x > n.z)
            i0 = 1, i1 = 2;
        else
            i0 = 0, i1 = 1;
    }
    else if (n.z > n.y)
        i0 = 0, i1 = 1;
    else
        i0 = 0, i1 = 2;

    Vector2f a[3], b[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = Vector2f(v[i][i0], v[i][i1]);
        b[i] = Vector2f(u[i][i0], u[i][i1]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (SegmentsIntersect2D(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]))
                return true;
    return PointInTriangle2D(b[0], a) || PointInTriangle2D(a[0], b);
}
} // namespace

bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, Vector3f& segmentStart, Vector3f& segmentEnd,
                               bool& coplanar)
{
    coplanar = false;
    const Vector3f v[3] = {v0, v1, v2};
    const Vector3f u[3] = {u0, u1, u2};

    const Vector3f normalV = Cross(v1 - v0, v2 - v0);
    float distU[3];
    SnappedPlaneDistances(normalV, -Dot(normalV, v0), u, distU);
    if (AllOnOneSide(distU))
        return false;

    const Vector3f normalU = Cross(u1 - u0, u2 - u0);
    float distV[3];
    SnappedPlaneDistances(normalU, -Dot(normalU, u0), v, distV);
    if (AllOnOneSide(distV))
        return false;

    const Vector3f line = Abs(Cross(normalV, normalU));
    const int axis = line.x >= line.y && line.x >= line.z ? 0 : (line.y >= line.z ? 1 : 2);

    TriangleInterval intervalV, intervalU;
    if (!CrossingInterval(v, distV, axis, intervalV) || !CrossingInterval(u, distU, axis, intervalU))
    {
        coplanar = true;
        return CoplanarTrianglesIntersect(normalV, v, u);
    }
    if (intervalV.projected[1] < intervalU.projected[0] || intervalU.projected[1] < intervalV.projected[0])
        return false;

    segmentStart = intervalU.projected[0] < intervalV.projected[0] ? intervalV.points[0] : intervalU.points[0];
    segmentEnd = intervalU.projected[1] < intervalV.projected[1] ? intervalU.points[1] : intervalV.points[1];
    return true;
}

float ClampedRatio(float a, float b)
{
    if (a <= 0.0f)
        return 0.0f;
    if (a >= b)
        return 1.0f;
    return a / b;
}
