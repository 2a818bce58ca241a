#pragma once

// Planes regrouped four at a time so that one vector operation tests a box or sphere against four
// planes. Pack once per culling pass, then test many boxes.

#include <xmmintrin.h>

#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Geometry/Sphere.h"

// One group: the x of four normals, their y, their z, then the four distances.
struct alignas(16) PackedPlanes
{
    float normalX[4];
    float normalY[4];
    float normalZ[4];
    float distance[4];
};

static_assert(sizeof(PackedPlanes) == 64);

// Writes ceil(count / 4) groups; the last group repeats the last plane, which never changes a verdict.
// Returns the padded plane count (a multiple of 4), 0 for count <= 0.
int PackPlanesSoA(const Plane* planes, int count, PackedPlanes* output);

// The tests are inline so that a culling loop keeps the planes in registers across its boxes.

// false when the box lies wholly behind any of the packed planes.
inline bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes* planes, int paddedCount)
{
    const __m128 signBits = _mm_set1_ps(-0.0f);
    const __m128 cx = _mm_set1_ps(box.m_Center.x);
    const __m128 cy = _mm_set1_ps(box.m_Center.y);
    const __m128 cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x);
    const __m128 ey = _mm_set1_ps(box.m_Extent.y);
    const __m128 ez = _mm_set1_ps(box.m_Extent.z);

    // One branch per group of four planes: most rejected boxes leave after the first group.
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
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(sum, reach), _mm_setzero_ps())) != 0)
            return false;
    }
    return true;
}

// false when the sphere lies wholly behind any of the packed planes.
inline bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes* planes, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x);
    const __m128 cy = _mm_set1_ps(sphere.center.y);
    const __m128 cz = _mm_set1_ps(sphere.center.z);
    const __m128 negativeRadius = _mm_set1_ps(-sphere.radius);
    for (int k = 0; k < paddedCount / 4; ++k)
    {
        const PackedPlanes& group = planes[k];
        __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(group.normalX), cx), _mm_mul_ps(_mm_load_ps(group.normalY), cy)),
            _mm_mul_ps(_mm_load_ps(group.normalZ), cz));
        sum = _mm_add_ps(sum, _mm_load_ps(group.distance));
        if (_mm_movemask_ps(_mm_cmplt_ps(sum, negativeRadius)) != 0)
            return false;
    }
    return true;
}
