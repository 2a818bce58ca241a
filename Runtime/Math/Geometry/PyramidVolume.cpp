#include "Runtime/Math/Geometry/PyramidVolume.h"

#include <cmath>

#include "Runtime/Math/Geometry/Intersection.h"

namespace
{
constexpr float kCornerSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
constexpr float kSideDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

struct Edge
{
    Vector3f direction;
    Vector3f point;
};

inline Vector3f LocalToWorld(const PyramidVolume& v, const Vector3f& local)
{
    return v.position + v.rotation.MultiplyVector3(local);
}

int BuildEdgeList(const PyramidVolume& v, Edge (&out)[12])
{
    const int count = v.IsTruncated() ? 12 : 8;
    const float nearScale = v.near / v.far;
    for (int e = 0; e < count; ++e)
    {
        const int k = e % 4;
        const float sx = kCornerSigns[k][0], sy = kCornerSigns[k][1];
        const float dx = kSideDirections[k][0], dy = kSideDirections[k][1];
        const Vector3f baseCorner(sx * v.halfWidth, sy * v.halfHeight, v.far);
        if (e < 4)
        {
            out[e].direction = v.rotation.MultiplyVector3(baseCorner);
            out[e].point = v.position + out[e].direction;
        }
        else if (e < 8)
        {
            out[e].direction = v.rotation.MultiplyVector3(Vector3f(v.halfWidth * dx, v.halfHeight * dy, 0.0f));
            out[e].point = LocalToWorld(v, baseCorner);
        }
        else
        {
            out[e].direction = v.rotation.MultiplyVector3(Vector3f(dx, dy, 0.0f));
            out[e].point = LocalToWorld(v, baseCorner * nearScale);
        }
    }
    return count;
}

// true when one of a's faces has all of b's corners on its outer side.
bool FaceSeparates(const PyramidVolume& a, const dynamic_array<Vector3f>& bCorners)
{
    const Vector3f xAxis = a.rotation.GetColumn(0);
    const Vector3f yAxis = a.rotation.GetColumn(1);
    const Vector3f forward = a.rotation.GetColumn(2);
    auto outside = [&](const Vector3f& point, const Vector3f& normal)
    { return ClassifyPointsAgainstPlane(bCorners.data(), int(bCorners.size()), point, normal) >= 1; };
    if (outside(a.position + forward * a.far, forward * a.far))
        return true;
    if (a.IsTruncated() && outside(a.position + forward * a.near, -(forward * a.far)))
        return true;
    return outside(LocalToWorld(a, Vector3f(-a.halfWidth, 0, a.far)), -(xAxis * a.far) - forward * a.halfWidth) ||
           outside(LocalToWorld(a, Vector3f(a.halfWidth, 0, a.far)), xAxis * a.far - forward * a.halfWidth) ||
           outside(LocalToWorld(a, Vector3f(0, -a.halfHeight, a.far)), -(yAxis * a.far) - forward * a.halfHeight) ||
           outside(LocalToWorld(a, Vector3f(0, a.halfHeight, a.far)), yAxis * a.far - forward * a.halfHeight);
}

// Squared distance from p to a planar convex polygon given in order.
float SqrDistancePointConvexPolygon(const Vector3f& p, const Vector3f* vertices, int count)
{
    const Vector3f normal = NormalizeSafe(Cross(vertices[1] - vertices[0], vertices[2] - vertices[0]));
    const float height = Dot(p - vertices[0], normal);
    const Vector3f projected = p - normal * height;
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& from = vertices[i];
        const Vector3f& to = vertices[(i + 1) % count];
        const float side = Dot(Cross(to - from, projected - from), normal);
        anyPositive |= side > 0.0f;
        anyNegative |= side < 0.0f;
    }
    if (!(anyPositive && anyNegative))
        return height * height;
    float best = INFINITY;
    for (int i = 0; i < count; ++i)
        best = std::fmin(best, SqrDistancePointSegment(p, vertices[i], vertices[(i + 1) % count]));
    return best;
}
} // namespace

bool BuildPyramidVolumeCorners(const PyramidVolume& v, dynamic_array<Vector3f>& out)
{
    static constexpr float kBaseOrder[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    out.resize_uninitialized(0);
    if (!out.reserve(v.IsTruncated() ? 8 : 5))
        return false;
    const float nearScale = v.near / v.far;
    for (const auto& signs : kBaseOrder)
    {
        const Vector3f local(signs[0] * v.halfWidth, signs[1] * v.halfHeight, v.far);
        out.push_back(LocalToWorld(v, local));
        if (v.IsTruncated())
            out.push_back(LocalToWorld(v, local * nearScale));
    }
    if (!v.IsTruncated())
        out.push_back(v.position);
    return true;
}

int ClassifyPointsAgainstPlane(const Vector3f* points, int count, const Vector3f& planePoint, const Vector3f& normal)
{
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = Dot(points[i] - planePoint, normal);
        anyPositive |= d > 0.0f;
        anyNegative |= d < 0.0f;
        if (anyPositive && anyNegative)
            return 0;
    }
    return anyNegative ? -1 : 1;
}

float SqrDistancePointPyramidVolume(const PyramidVolume& v, const Vector3f& point)
{
    const Vector3f d = point - v.position;
    const float x = std::fabs(Dot(d, v.rotation.GetColumn(0)));
    const float y = std::fabs(Dot(d, v.rotation.GetColumn(1)));
    const float z = Dot(d, v.rotation.GetColumn(2));
    const float hw = v.halfWidth, hh = v.halfHeight, far = v.far;

    if (z >= far)
    {
        const float dx = x - std::fmin(x, hw), dy = y - std::fmin(y, hh), dz = z - far;
        return dx * dx + dy * dy + dz * dz;
    }

    // By symmetry the closest point of the solid lies in the same quarter (x, y >= 0) as the point.
    const float nearZ = v.IsTruncated() ? v.near : 0.0f;
    if (z >= nearZ && x <= hw * z / far && y <= hh * z / far)
        return 0.0f;

    // Outside: the closest point lies on one of the four faces bounding that quarter.
    const Vector3f p(x, y, z);
    const float r = nearZ / far;
    const Vector3f farCorners[4] = {{hw, -hh, far}, {hw, hh, far}, {-hw, hh, far}, {-hw, -hh, far}};
    const Vector3f nearCorners[4] = {farCorners[0] * r, farCorners[1] * r, farCorners[2] * r, farCorners[3] * r};
    float best = SqrDistancePointConvexPolygon(p, farCorners, 4);
    // Side faces +x (far corners 0, 1) and +y (far corners 1, 2); untruncated, they meet at the apex.
    const int sides[2][2] = {{0, 1}, {1, 2}};
    for (const auto& side : sides)
    {
        if (v.IsTruncated())
        {
            const Vector3f face[4] = {nearCorners[side[0]], farCorners[side[0]], farCorners[side[1]],
                                      nearCorners[side[1]]};
            best = std::fmin(best, SqrDistancePointConvexPolygon(p, face, 4));
        }
        else
        {
            const Vector3f face[3] = {Vector3f::zero, farCorners[side[0]], farCorners[side[1]]};
            best = std::fmin(best, SqrDistancePointConvexPolygon(p, face, 3));
        }
    }
    if (v.IsTruncated())
        best = std::fmin(best, SqrDistancePointConvexPolygon(p, nearCorners, 4));
    return best;
}

bool PyramidVolumeIntersectsSphere(const PyramidVolume& volume, const Vector4f& sphere)
{
    return sphere.w * sphere.w > SqrDistancePointPyramidVolume(volume, Vector3f(sphere.x, sphere.y, sphere.z));
}

bool PyramidVolumesOverlap(const PyramidVolume& a, const PyramidVolume& b)
{
    // The corner lists run over stack memory with room for the largest list, so they never allocate.
    Vector3f aStorage[8], bStorage[8];
    dynamic_array<Vector3f> aCorners, bCorners;
    aCorners.assign_external(aStorage, 8);
    bCorners.assign_external(bStorage, 8);
    BuildPyramidVolumeCorners(a, aCorners);
    BuildPyramidVolumeCorners(b, bCorners);

    if (FaceSeparates(a, bCorners) || FaceSeparates(b, aCorners))
        return false;

    Edge aEdges[12], bEdges[12];
    const int aEdgeCount = BuildEdgeList(a, aEdges);
    const int bEdgeCount = BuildEdgeList(b, bEdges);
    for (int i = 0; i < aEdgeCount; ++i)
    {
        for (int j = 0; j < bEdgeCount; ++j)
        {
            // Parallel edges give a zero axis, which puts every point on the plane and never separates.
            const Vector3f axis = Cross(aEdges[i].direction, bEdges[j].direction);
            const int ca = ClassifyPointsAgainstPlane(aCorners.data(), int(aCorners.size()), aEdges[i].point, axis);
            if (ca == 0)
                continue;
            const int cb = ClassifyPointsAgainstPlane(bCorners.data(), int(bCorners.size()), aEdges[i].point, axis);
            if (cb != 0 && ca * cb < 0)
                return false;
        }
    }
    return true;
}
