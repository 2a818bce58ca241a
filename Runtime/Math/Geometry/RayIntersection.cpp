#include "Runtime/Math/Geometry/RayIntersection.h"

#include <cmath>

namespace
{
constexpr float kParallel = 1e-6f;
}

namespace
{
// t: where the centre projects onto the ray; offAxisSqr: the squared distance of the centre from the
// ray's line. false when the sphere lies behind the origin or beside the ray.
bool RayReachesSphere(const Ray& ray, const Sphere& sphere, float& t, float& offAxisSqr, float& radiusSqr)
{
    const Vector3f l = sphere.center - ray.origin;
    t = Dot(ray.direction, l);
    const float s = Dot(l, l);
    radiusSqr = sphere.radius * sphere.radius;
    if (t < 0.0f && s > radiusSqr)
        return false;
    offAxisSqr = s - t * t;
    return offAxisSqr <= radiusSqr;
}
} // namespace

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    float t, offAxisSqr, radiusSqr;
    return RayReachesSphere(ray, sphere, t, offAxisSqr, radiusSqr);
}

bool IntersectRaySphereDistances(const Ray& ray, const Sphere& sphere, float& outNear, float& outFar)
{
    float t, offAxisSqr, radiusSqr;
    if (!RayReachesSphere(ray, sphere, t, offAxisSqr, radiusSqr))
        return false;
    const float halfChord = std::sqrt(radiusSqr - offAxisSqr);
    outNear = t - halfChord;
    outFar = t + halfChord;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry, float& outExit)
{
    float entry = -INFINITY, exit = INFINITY;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component gives infinite slab distances, which the min/max handle.
        const float offset = box.m_Center[i] - ray.origin[i];
        const float t1 = (offset - box.m_Extent[i]) / ray.direction[i];
        const float t2 = (offset + box.m_Extent[i]) / ray.direction[i];
        entry = std::fmax(entry, std::fmin(t1, t2));
        exit = std::fmin(exit, std::fmax(t1, t2));
        if (entry > exit || exit < 0.0f)
            return false;
    }
    outEntry = entry;
    outExit = exit;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry)
{
    float exit;
    return IntersectRayAABB(ray, box, outEntry, exit);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    float entry, exit;
    return IntersectRayAABB(ray, box, entry, exit);
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float distance;
    return IntersectRayTriangle(ray, a, b, c, distance);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outDistance)
{
    const float q = Dot(plane.normal, ray.direction);
    if (std::fabs(q) <= kParallel)
        return false;
    outDistance = (-Dot(plane.normal, ray.origin) - plane.distance) / q;
    return outDistance > 0.0f;
}

bool IntersectRayPlaneFrontFace(const Ray& ray, const Plane& plane, float& outDistance)
{
    const float q = Dot(plane.normal, ray.direction);
    if (std::fabs(q) <= kParallel)
        return false;
    outDistance = (-Dot(plane.normal, ray.origin) - plane.distance) / q;
    return q <= 0.0f && outDistance > 0.0f;
}

float NearestRayPlaneHit(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    float nearest = -1.0f;
    outIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        float distance;
        if (IntersectRayPlaneFrontFace(ray, planes[i], distance) && (outIndex < 0 || distance < nearest))
        {
            nearest = distance;
            outIndex = i;
        }
    }
    return nearest;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    const float q = Dot(plane.normal, ab);
    if (std::fabs(q) <= kParallel)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / q;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& outPoint)
{
    const float den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (std::fabs(den) <= kParallel)
        return false;
    const float t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
    if (t < -1e-5f || t > 1.0f + 1e-5f)
        return false;
    outPoint = a + (b - a) * t;
    return true;
}
