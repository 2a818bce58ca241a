#pragma once

// Geometry in the XZ plane for the navigation mesh: the projection interval of a polygon on an axis (the
// polygon overlap test of the mesh query) and the segment tests of the contour builder, which merges holes
// into outlines by diagonals that cross nothing. The y components never matter.

#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

// The smallest and largest of p.x * axis.x + p.z * axis.z over count (at least 1) points. Strict
// comparisons: a NaN projection after the first point changes neither.
void ProjectPolygonXZ(float& outMin, float& outMax, const Vector3f& axis, const Vector3f* points, int32_t count);

// Twice the signed area of the XZ triangle (a, b, c) of integer vertices whose words 0 and 2 are x and z.
// Computed in 64 bits, so coordinates of any 32-bit size give the exact answer.
inline int64_t AreaXZ(const int32_t* a, const int32_t* b, const int32_t* c)
{
    // 32-bit products overflow beyond about 46 340. Coordinates within +-16 384 (navigation meshes in voxel
    // units) keep every step of the 32-bit form exact; any others take 64 bits.
    constexpr uint32_t kHalfRange = 16384;
    const uint32_t spread = (uint32_t(a[0]) + kHalfRange) | (uint32_t(a[2]) + kHalfRange) |
                            (uint32_t(b[0]) + kHalfRange) | (uint32_t(b[2]) + kHalfRange) |
                            (uint32_t(c[0]) + kHalfRange) | (uint32_t(c[2]) + kHalfRange);
    if (spread < 2 * kHalfRange) [[likely]]
        return (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
    return (int64_t(b[0]) - a[0]) * (int64_t(c[2]) - a[2]) - (int64_t(c[0]) - a[0]) * (int64_t(b[2]) - a[2]);
} // True when c lies on the closed segment a b: collinear, and within its x range, or its z range when the
// segment is vertical (equal x).
bool IsBetweenXZ(const int32_t* a, const int32_t* b, const int32_t* c);

// True when the segment d0 d1 crosses or touches an edge of the closed polygon of n vertices (four words
// each: x, y, z, flags). Edges at vertex i (-1 for none) and edges with an end equal to d0 or d1 in x and z
// are skipped.
bool SegmentCrossesContour(const int32_t* d0, const int32_t* d1, int32_t i, int32_t n, const int32_t* vertices);
