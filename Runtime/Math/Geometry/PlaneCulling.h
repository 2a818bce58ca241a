#pragma once

// Box and plane-set tests of the culling code. A box passes a plane unless it lies wholly behind it
// (normal . p + distance < 0 for every point of the box); touching from behind still passes.

#include <cstdint>

#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Math/Geometry/Plane.h"

// Exactly six planes, tested in array order.
bool AABBInsidePlanes(const AABB& box, const Plane planes[6]);
// count <= 0 passes.
bool AABBInsidePlaneList(const AABB& box, const Plane* planes, int count);
// Tests plane i for every set bit i of the mask.
bool AABBInsidePlaneMask(const AABB& box, const Plane* planes, uint32_t planeMask);
// The geometry utility's plane test: any number of planes; none passes.
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Among the planes the point is behind, the smallest distance behind one; 0 when behind none.
float PointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count);

// Boxes that only share a face do not overlap.
bool AABBsOverlap(const AABB& a, const AABB& b);
// Boxes that share a face overlap.
bool AABBsOverlapInclusive(const AABB& a, const AABB& b);
// Touching boxes overlap.
bool BoundsMinMaxOverlap(const BoundsMinMax& a, const BoundsMinMax& b);
