#include "Runtime/Math/Geometry/FrustumGeometry.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "Runtime/Math/Geometry/RayIntersection.h"

namespace
{
constexpr float kProjectiveEpsilon = 1e-7f;
constexpr int kMaxSmallCount = 255; // what an 8-bit count can hold

// m * (p, 1) divided by w; the origin when w is near 0.
inline Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (!(std::fabs(w) > kProjectiveEpsilon))
        return Vector3f::zero;
    return m.MultiplyPoint3(p) / w;
}

inline float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b);
}

// Determinant of the 4x4 matrix with the given rows.
float Determinant4(const float (&r)[4][4])
{
    auto det3 = [&](int c0, int c1, int c2)
    {
        return r[1][c0] * (r[2][c1] * r[3][c2] - r[2][c2] * r[3][c1]) -
               r[1][c1] * (r[2][c0] * r[3][c2] - r[2][c2] * r[3][c0]) +
               r[1][c2] * (r[2][c0] * r[3][c1] - r[2][c1] * r[3][c0]);
    };
    return r[0][0] * det3(1, 2, 3) - r[0][1] * det3(0, 2, 3) + r[0][2] * det3(0, 1, 3) - r[0][3] * det3(0, 1, 2);
}

// Output into fixed buffers stops at their end; reaching it means a caller passed more than the
// buffers were sized for.
inline void ReportDroppedOutput()
{
    assert(!"geometry buffer full: output dropped");
}

inline bool HasRoom(int used, int capacity)
{
    if (used < capacity)
        return true;
    ReportDroppedOutput();
    return false;
}

inline bool IsFinite(const Sphere& s)
{
    return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) &&
           std::isfinite(s.radius);
}
} // namespace

AABB CalculatePointsAABB(const Matrix4x4f& m, const Vector3f* points, int count)
{
    if (points == nullptr || count <= 0)
        return AABB(Vector3f::zero, Vector3f::infinity);
    const bool identity = m.IsIdentity(1e-5f);
    Vector3f min = Vector3f::infinity, max = -Vector3f::infinity;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = identity ? points[i] : m.MultiplyPoint3(points[i]);
        min = Min(min, p);
        max = Max(max, p);
    }
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    static constexpr float kDevice[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        outCorners[i] = ProjectPoint(clipToWorld, Vector3f(kDevice[i][0], kDevice[i][1], kDevice[i][2]));
}

void SliceFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8])
{
    // Written p(1 - t) + qt so that t = 0 and t = 1 give the input corners exactly.
    Vector3f near[4], far[4];
    for (int i = 0; i < 4; ++i)
    {
        near[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        far[i] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
    for (int i = 0; i < 4; ++i)
    {
        outCorners[i] = near[i];
        outCorners[i + 4] = far[i];
    }
}

Sphere SphereFromFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3)
{
    const Vector3f p[4] = {p0, p1, p2, p3};
    float a[4][4], dx[4][4], dy[4][4], dz[4][4], c[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const float s = SqrMagnitude(p[i]);
        const float x = p[i].x, y = p[i].y, z = p[i].z;
        const float rowA[4] = {x, y, z, 1.0f}, rowX[4] = {s, y, z, 1.0f}, rowY[4] = {x, s, z, 1.0f},
                    rowZ[4] = {x, y, s, 1.0f}, rowC[4] = {s, x, y, z};
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = rowA[j];
            dx[i][j] = rowX[j];
            dy[i][j] = rowY[j];
            dz[i][j] = rowZ[j];
            c[i][j] = rowC[j];
        }
    }
    const float detA = Determinant4(a);
    const float scale = static_cast<float>(0.5 / double(detA));
    const Vector3f center(Determinant4(dx) * scale, Determinant4(dy) * scale, Determinant4(dz) * scale);
    return Sphere(center, std::sqrt(SqrMagnitude(center) - Determinant4(c) / detA));
}

Sphere FrustumBoundingSphere(const Vector3f corners[8])
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];

    const Vector3f farCenter = (c5 + c7) * 0.5f;
    const float farRadiusSqr = SqrDistance(farCenter, c5);
    if (farRadiusSqr >= SqrDistance(farCenter, c0) && farRadiusSqr >= SqrDistance(farCenter, c3))
        return Sphere(farCenter, std::sqrt(farRadiusSqr));

    const Vector3f nearCenter = (c0 + c3) * 0.5f;
    const float nearRadiusSqr = SqrDistance(nearCenter, c0);
    if (nearRadiusSqr >= SqrDistance(nearCenter, c5) && nearRadiusSqr >= SqrDistance(nearCenter, c7))
        return Sphere(nearCenter, std::sqrt(nearRadiusSqr));

    const Sphere sphere = SphereFromFourPoints(c0, c3, c5, c7);
    if (IsFinite(sphere))
        return sphere;
    // Coplanar corners (a degenerate frustum) have no sphere through them; a non-finite sphere would
    // break every culling test that uses it, so take one that still holds the four corners.
    const Vector3f center = (farCenter + nearCenter) * 0.5f;
    const float radiusSqr = std::fmax(std::fmax(SqrDistance(center, c0), SqrDistance(center, c3)),
                                      std::fmax(SqrDistance(center, c5), SqrDistance(center, c7)));
    return Sphere(center, std::sqrt(radiusSqr));
}

void CalculateSpotLightPyramid(float range, float cotangent, const Matrix4x4f& lightToWorld, Vector3f outPoints[5])
{
    const float h = range / cotangent;
    outPoints[0] = lightToWorld.GetPosition();
    outPoints[1] = lightToWorld.MultiplyPoint3(Vector3f(-h, -h, range));
    outPoints[2] = lightToWorld.MultiplyPoint3(Vector3f(h, -h, range));
    outPoints[3] = lightToWorld.MultiplyPoint3(Vector3f(h, h, range));
    outPoints[4] = lightToWorld.MultiplyPoint3(Vector3f(-h, h, range));
}

Sphere SpotLightBoundingSphere(float range, float cotangent, const Matrix4x4f& lightToWorld)
{
    const float farRadius = range / cotangent;
    const float radius = (range * range + farRadius * farRadius) / (2.0f * range);
    return Sphere(lightToWorld.GetPosition() + lightToWorld.GetAxisZ() * radius, radius);
}

bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, int outCapacity, uint8_t& edgePointCount, Vector3f* edgePoints,
                        int edgePointCapacity)
{
    outCount = 0;
    if (vertexCount <= 2)
        return false;
    const int n = vertexCount;
    const int vertexLimit = outCapacity < kMaxSmallCount ? outCapacity : kMaxSmallCount;
    const int edgeLimit = edgePointCapacity < kMaxSmallCount ? edgePointCapacity : kMaxSmallCount;

    bool outside[kMaxSmallCount];
    for (int i = 0; i < n; ++i)
        outside[i] = plane.GetDistanceToPoint(vertices[i]) < 0.0f;

    int written = 0;
    int edgeCount = edgePointCount;
    auto emit = [&](const Vector3f& p)
    {
        if (HasRoom(written, vertexLimit))
            outVertices[written++] = p;
    };
    auto emitCrossing = [&](const Vector3f& from, const Vector3f& to)
    {
        Vector3f crossing;
        if (!IntersectSegmentPlane(from, to, plane, crossing))
            return;
        emit(crossing);
        if (HasRoom(edgeCount, edgeLimit))
            edgePoints[edgeCount++] = crossing;
    };

    for (int i = 0; i < n; ++i)
    {
        const int j = i + 1 == n ? 0 : i + 1;
        if (!outside[i])
        {
            if (!outside[j])
                emit(vertices[j]);
            else
                emitCrossing(vertices[i], vertices[j]);
        }
        else if (!outside[j])
        {
            emitCrossing(vertices[i], vertices[j]);
            emit(vertices[j]);
        }
    }
    outCount = static_cast<uint8_t>(written);
    edgePointCount = static_cast<uint8_t>(edgeCount);
    return written > 0;
}

void ProjectClippedPolygonsBounds(const Vector3f* vertices, const uint8_t* vertexCounts, uint8_t polygonCount,
                                  const Plane& plane, const Matrix4x4f& m, BoundsMinMax& bounds)
{
    // Each polygon is clipped and projected before the next, so one polygon's worth of buffer serves any
    // number of polygons.
    Vector3f clipped[kMaxSmallCount];
    Vector3f edgePoints[kMaxSmallCount];
    const Vector3f* polygon = vertices;
    for (int k = 0; k < polygonCount; ++k)
    {
        uint8_t clippedCount = 0, edgePointCount = 0;
        ClipPolygonByPlane(vertexCounts[k], polygon, plane, clippedCount, clipped, kMaxSmallCount, edgePointCount,
                           edgePoints, kMaxSmallCount);
        for (int i = 0; i < clippedCount; ++i)
            bounds.Encapsulate(ProjectPoint(m, clipped[i]));
        polygon += vertexCounts[k];
    }
    bounds.m_Min.x = std::fmax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::fmax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::fmin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::fmin(bounds.m_Max.y, 1.0f);
}

namespace
{
constexpr int kHullVertexCapacity = 256;
constexpr int kHullPolygonCapacity = 128;
constexpr int kHullCrossingCapacity = 256;

struct PolygonBuffer
{
    Vector3f vertices[kHullVertexCapacity];
    uint8_t counts[kHullPolygonCapacity];
    int vertexCount = 0;
    int polygonCount = 0;

    void Clear() { vertexCount = polygonCount = 0; }
    int FreeVertices() const { return kHullVertexCapacity - vertexCount; }

    void AddPolygon(const Vector3f* points, int count)
    {
        if (count <= 0 || !HasRoom(polygonCount, kHullPolygonCapacity))
            return;
        const int room = FreeVertices() < kMaxSmallCount ? FreeVertices() : kMaxSmallCount;
        if (count > room)
        {
            ReportDroppedOutput();
            count = room;
        }
        if (count == 0)
            return;
        for (int i = 0; i < count; ++i)
            vertices[vertexCount + i] = points[i];
        vertexCount += count;
        counts[polygonCount++] = static_cast<uint8_t>(count);
    }
};

// Where the ray from p along direction leaves the box, for rays that pass through it at some t >= 0.
bool RayExitFromBox(const Vector3f& p, const Vector3f& direction, const BoundsMinMax& box, Vector3f& outExit)
{
    float tNear = 0.0f, tFar = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) <= 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / d;
        float t2 = (box.m_Max[axis] - p[axis]) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::fmax(tNear, t1);
        tFar = std::fmin(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    outExit = p + direction * tFar;
    return true;
}
} // namespace

int CalculateFrustumCasterHullPoints(const Vector3f corners[8], const Vector3f& lightDirection,
                                     const BoundsMinMax& casterBounds, Vector3f* outPoints, int capacity)
{
    static constexpr uint8_t kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                             {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    const Vector3f& min = casterBounds.m_Min;
    const Vector3f& max = casterBounds.m_Max;
    const Plane planes[6] = {Plane(Vector3f(0, 1, 0), -min.y), Plane(Vector3f(0, -1, 0), max.y),
                             Plane(Vector3f(1, 0, 0), -min.x), Plane(Vector3f(-1, 0, 0), max.x),
                             Plane(Vector3f(0, 0, 1), -min.z), Plane(Vector3f(0, 0, -1), max.z)};

    // Two polygon buffers that alternate between the clipping passes; about 6 KB each on the stack.
    PolygonBuffer buffers[2];
    PolygonBuffer* current = &buffers[0];
    PolygonBuffer* next = &buffers[1];
    for (const auto& face : kFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        current->AddPolygon(quad, 4);
    }

    Vector3f crossings[kHullCrossingCapacity];
    for (int p = 0; p < 6; ++p)
    {
        next->Clear();
        uint8_t crossingCount = 0;
        const Vector3f* polygon = current->vertices;
        for (int k = 0; k < current->polygonCount; ++k)
        {
            uint8_t clippedCount = 0;
            Vector3f* destination = next->vertices + next->vertexCount;
            if (HasRoom(next->polygonCount, kHullPolygonCapacity) &&
                ClipPolygonByPlane(current->counts[k], polygon, planes[p], clippedCount, destination,
                                   next->FreeVertices(), crossingCount, crossings, kHullCrossingCapacity))
            {
                next->vertexCount += clippedCount;
                next->counts[next->polygonCount++] = clippedCount;
            }
            polygon += current->counts[k];
        }
        // The crossing points close the cut: they become a polygon of their own, except after the last
        // plane, where the hull no longer needs closing.
        if (p < 5 && crossingCount > 0)
            next->AddPolygon(crossings, crossingCount);
        std::swap(current, next);
        if (current->polygonCount == 0)
            return 0;
    }

    int written = 0;
    const Vector3f towardLight = -lightDirection;
    for (int i = 0; i < current->vertexCount; ++i)
    {
        const Vector3f& p = current->vertices[i];
        if (HasRoom(written, capacity))
            outPoints[written++] = p;
        Vector3f exit;
        if (RayExitFromBox(p, towardLight, casterBounds, exit) && HasRoom(written, capacity))
            outPoints[written++] = exit;
    }
    return written;
}

bool CalculateFrustumCasterHull(const Vector3f corners[8], const Vector3f& lightDirection,
                                const BoundsMinMax& casterBounds, dynamic_array<Vector3f>& outPoints)
{
    Vector3f points[kFrustumCasterHullMaxPoints];
    const int count =
        CalculateFrustumCasterHullPoints(corners, lightDirection, casterBounds, points, kFrustumCasterHullMaxPoints);
    if (count == 0)
        return true;
    if (!outPoints.reserve(outPoints.size() + uint32_t(count)))
        return false;
    for (int i = 0; i < count; ++i)
        outPoints.push_back(points[i]);
    return true;
}
