#include "Runtime/Math/Geometry/PackedPlanes.h"

#include <xmmintrin.h>

int PackPlanesSoA(const Plane* planes, int count, PackedPlanes* output)
{
    if (count <= 0)
        return 0;
    const int paddedCount = (count - 1) / 4 * 4 + 4;
    for (int k = 0; k < paddedCount / 4; ++k)
    {
        PackedPlanes& group = output[k];
        for (int j = 0; j < 4; ++j)
        {
            const int source = 4 * k + j < count ? 4 * k + j : count - 1;
            const Plane& plane = planes[source];
            group.normalX[j] = plane.normal.x;
            group.normalY[j] = plane.normal.y;
            group.normalZ[j] = plane.normal.z;
            group.distance[j] = plane.distance;
        }
    }
    return paddedCount;
}

bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes* planes, int paddedCount)
{
    const __m128 signBits = _mm_set1_ps(-0.0f);
    const __m128 cx = _mm_set1_ps(box.m_Center.x);
    const __m128 cy = _mm_set1_ps(box.m_Center.y);
    const __m128 cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x);
    const __m128 ey = _mm_set1_ps(box.m_Extent.y);
    const __m128 ez = _mm_set1_ps(box.m_Extent.z);

    // Collect the sign of every lane and branch once at the end: culling runs this per box per frame.
    __m128 behind = _mm_setzero_ps();
    for (int k = 0; k < paddedCount / 4; ++k)
    {
        const PackedPlanes& group = planes[k];
        const __m128 nx = _mm_load_ps(group.normalX);
        const __m128 ny = _mm_load_ps(group.normalY);
        const __m128 nz = _mm_load_ps(group.normalZ);
        __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        sum = _mm_add_ps(sum, _mm_load_ps(group.distance));
        const __m128 reach = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signBits, nx), ex), _mm_mul_ps(_mm_andnot_ps(signBits, ny), ey)),
            _mm_mul_ps(_mm_andnot_ps(signBits, nz), ez));
        behind = _mm_or_ps(behind, _mm_cmplt_ps(_mm_add_ps(sum, reach), _mm_setzero_ps()));
    }
    return _mm_movemask_ps(behind) == 0;
}

bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes* planes, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x);
    const __m128 cy = _mm_set1_ps(sphere.center.y);
    const __m128 cz = _mm_set1_ps(sphere.center.z);
    const __m128 negativeRadius = _mm_set1_ps(-sphere.radius);

    __m128 behind = _mm_setzero_ps();
    for (int k = 0; k < paddedCount / 4; ++k)
    {
        const PackedPlanes& group = planes[k];
        __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(group.normalX), cx), _mm_mul_ps(_mm_load_ps(group.normalY), cy)),
            _mm_mul_ps(_mm_load_ps(group.normalZ), cz));
        sum = _mm_add_ps(sum, _mm_load_ps(group.distance));
        behind = _mm_or_ps(behind, _mm_cmplt_ps(sum, negativeRadius));
    }
    return _mm_movemask_ps(behind) == 0;
}
