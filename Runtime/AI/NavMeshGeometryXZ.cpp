#include "Runtime/AI/NavMeshGeometryXZ.h"

void ProjectPolygonXZ(float& outMin, float& outMax, const Vector3f& axis, const Vector3f* points, int32_t count)
{
    float d = points[0].x * axis.x + points[0].z * axis.z;
    outMin = d;
    outMax = d;
    for (int32_t k = 1; k < count; ++k)
    {
        d = points[k].x * axis.x + points[k].z * axis.z;
        if (d > outMax)
            outMax = d;
        if (d < outMin)
            outMin = d;
    }
}

namespace
{
bool Within(int32_t value, int32_t end0, int32_t end1)
{
    return end0 <= end1 ? end0 <= value && value <= end1 : end1 <= value && value <= end0;
}

bool SameXZ(const int32_t* a, const int32_t* b)
{
    return a[0] == b[0] && a[2] == b[2];
}
} // namespace

bool IsBetweenXZ(const int32_t* a, const int32_t* b, const int32_t* c)
{
    if (AreaXZ(a, b, c) != 0)
        return false;
    if (a[0] != b[0])
        return Within(c[0], a[0], b[0]);
    return Within(c[2], a[2], b[2]);
}

bool SegmentCrossesContour(const int32_t* d0, const int32_t* d1, int32_t i, int32_t n, const int32_t* vertices)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t k1 = k + 1 < n ? k + 1 : 0;
        if (i == k || i == k1)
            continue;
        const int32_t* p0 = vertices + 4 * k;
        const int32_t* p1 = vertices + 4 * k1;
        if (SameXZ(d0, p0) || SameXZ(d1, p0) || SameXZ(d0, p1) || SameXZ(d1, p1))
            continue;
        const int64_t a1 = AreaXZ(d0, d1, p0);
        const int64_t a2 = a1 != 0 ? AreaXZ(d0, d1, p1) : 0;
        const int64_t a3 = a2 != 0 ? AreaXZ(p0, p1, d0) : 0;
        const int64_t a4 = a3 != 0 ? AreaXZ(p0, p1, d1) : 0;
        if (a4 != 0 && (a1 < 0) != (a2 < 0) && (a3 < 0) != (a4 < 0))
            return true;
        if (IsBetweenXZ(d0, d1, p0) || IsBetweenXZ(d0, d1, p1) || IsBetweenXZ(p0, p1, d0) || IsBetweenXZ(p0, p1, d1))
            return true;
    }
    return false;
}
