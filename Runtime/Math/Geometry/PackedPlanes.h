#pragma once

// Planes regrouped four at a time so that one vector operation tests a box or sphere against four
// planes. Pack once per culling pass, then test many boxes.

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

// false when the box lies wholly behind any of the packed planes.
bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes* planes, int paddedCount);
// false when the sphere lies wholly behind any of the packed planes.
bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes* planes, int paddedCount);
