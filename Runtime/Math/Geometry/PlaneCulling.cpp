#include "Runtime/Math/Geometry/PlaneCulling.h"

#include <cmath>

namespace
{
inline bool AABBBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return reach + (Dot(n, box.m_Center) + plane.distance) < 0.0f;
}
} // namespace

bool AABBInsidePlanes(const AABB& box, const Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        if (AABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool AABBInsidePlaneList(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (AABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool AABBInsidePlaneMask(const AABB& box, const Plane* planes, uint32_t planeMask)
{
    // Shifting the mask down ends after bit 31 at the latest, whatever bits are set.
    for (; planeMask != 0; planeMask >>= 1, ++planes)
    {
        if ((planeMask & 1u) && AABBBehindPlane(box, *planes))
            return false;
    }
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count > 32)
        return AABBInsidePlaneList(box, planes, count);
    uint32_t mask = 0;
    if (count == 6)
        mask = 63;
    else if (count == 32)
        mask = 0xFFFFFFFFu;
    else if (count > 0)
        mask = (1u << count) - 1u;
    return AABBInsidePlaneMask(box, planes, mask);
}

float PointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count)
{
    float largestNegative = -INFINITY;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && d > largestNegative)
            largestNegative = d;
    }
    return largestNegative == -INFINITY ? 0.0f : -largestNegative;
}

bool AABBsOverlap(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(a.m_Extent[i] + b.m_Extent[i] > std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    }
    return true;
}

bool AABBsOverlapInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(a.m_Extent[i] + b.m_Extent[i] >= std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    }
    return true;
}

bool BoundsMinMaxOverlap(const BoundsMinMax& a, const BoundsMinMax& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    }
    return true;
}

bool BoundsMinMax::Intersect(const BoundsMinMax& a, const BoundsMinMax& b, BoundsMinMax& output)
{
    if (!BoundsMinMaxOverlap(a, b))
        return false;
    output.m_Min = Max(a.m_Min, b.m_Min);
    output.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}
