#pragma once

// Ray, segment and line tests. Distances along a ray are in units of its direction's length.

#include <cmath>

#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Geometry/Ray.h"
#include "Runtime/Math/Geometry/Sphere.h"
#include "Runtime/Math/Vector/Vector2f.h"

// The sphere tests expect a unit ray direction.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
// near is negative when the origin lies inside the sphere.
bool IntersectRaySphereDistances(const Ray& ray, const Sphere& sphere, float& outNear, float& outFar);

// Slab test; entry is negative when the origin lies inside the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry, float& outExit);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry);
bool IntersectRayAABB(const Ray& ray, const AABB& box);

namespace detail
{
inline constexpr float kRayTriangleParallel = 1e-6f;
}

// Two-sided: triangles are hit from either side. Inline for the loops over a mesh's triangles.
inline bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                 float& outDistance)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < detail::kRayTriangleParallel)
        return false;
    const float inverseDet = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) * inverseDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) * inverseDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) * inverseDet;
    if (t < 0.0f)
        return false;
    outDistance = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// The distance is written whenever the ray is not parallel to the plane, also when the plane lies
// behind the origin and the result is false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outDistance);
// As IntersectRayPlane, but only planes whose normal faces against the ray are hit.
bool IntersectRayPlaneFrontFace(const Ray& ray, const Plane& plane, float& outDistance);
// The nearest front-facing plane hit (the first on a tie) and its index; -1 and index -1 when none.
float NearestRayPlaneHit(const Ray& ray, const Plane* planes, int count, int& outIndex);

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);
// Where segment a..b meets the infinite line through c and d, with a small tolerance past either end.
bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& outPoint);
