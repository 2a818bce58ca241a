#pragma once

// Points, spheres and bounds of camera frusta, spot lights and shadow-caster volumes.
//
// Frustum corners come in a fixed order, from the device-space cube corners
// 0 (-1,-1,-1), 1 (1,-1,-1), 2 (1,1,-1), 3 (-1,1,-1), 4 (-1,-1,1), 5 (1,-1,1), 6 (1,1,1), 7 (-1,1,1):
// corners 0..3 lie on the near plane, and corner i + 4 lies behind corner i.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Geometry/Sphere.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

// The box of the points after m. No points gives centre 0 and an infinite extent.
AABB CalculatePointsAABB(const Matrix4x4f& m, const Vector3f* points, int count);

// The eight corners of the frustum of a clip-to-world matrix (the inverse of world-to-clip). A corner
// whose w is near 0 is placed at the origin.
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The part of a frustum between fractions a and b of the way from its near to its far plane.
void SliceFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8]);
// A sphere holding the frustum, from corners 0, 3, 5 and 7.
Sphere FrustumBoundingSphere(const Vector3f corners[8]);
// The sphere through four points; coplanar points give a non-finite sphere.
Sphere SphereFromFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3);

// The apex and the four far corners of a spot light's cone, for range and the cotangent of half the
// cone angle: (-h,-h), (h,-h), (h,h), (-h,h) in the light's x and y with h = range / cotangent.
void CalculateSpotLightPyramid(float range, float cotangent, const Matrix4x4f& lightToWorld, Vector3f outPoints[5]);
// The smallest sphere through the apex and the far rim of a spot light's cone.
Sphere SpotLightBoundingSphere(float range, float cotangent, const Matrix4x4f& lightToWorld);

// Keeps the part of a convex polygon where normal . p + distance >= 0. Writes at most outCapacity
// vertices and appends every crossing point to edgePoints while edgePointCount < edgePointCapacity
// (counts are 8-bit, so at most 255 either way); output beyond a limit is dropped. true when the
// clipped polygon has a vertex. Polygons of fewer than 3 vertices clip to nothing.
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, int outCapacity, uint8_t& edgePointCount, Vector3f* edgePoints,
                        int edgePointCapacity);

// Clips each polygon (vertices of polygon k follow those of polygon k - 1) by the plane, projects the
// remaining vertices by m with the perspective divide, grows bounds by them, then clamps x and y of
// bounds to [-1, 1]. bounds is not reset: pass an empty or a starting box.
void ProjectClippedPolygonsBounds(const Vector3f* vertices, const uint8_t* vertexCounts, uint8_t polygonCount,
                                  const Plane& plane, const Matrix4x4f& m, BoundsMinMax& bounds);

// The points of the part of the frustum inside the caster bounds, each followed by the point where a
// ray from it toward the light (against lightDirection) leaves the bounds. Writes at most capacity
// points and returns how many were written; a frustum that misses the bounds gives none.
int CalculateFrustumCasterHullPoints(const Vector3f corners[8], const Vector3f& lightDirection,
                                     const BoundsMinMax& casterBounds, Vector3f* outPoints, int capacity);
// The most points CalculateFrustumCasterHullPoints writes.
constexpr int kFrustumCasterHullMaxPoints = 512;
// Appends the caster hull points to outPoints; false when the array could not grow (the points that fit
// stay appended).
bool CalculateFrustumCasterHull(const Vector3f corners[8], const Vector3f& lightDirection,
                                const BoundsMinMax& casterBounds, dynamic_array<Vector3f>& outPoints);
