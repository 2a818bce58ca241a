#pragma once

// Overlap tests between boxes, spheres, capsules and triangles. "Inclusive" forms count touching
// shapes as overlapping; the others do not.

#include <cstdint>

#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Capsule.h"
#include "Runtime/Math/Geometry/Sphere.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// box is in the local space of localToWorld; sphere is in world space. transformType is the object's
// scale classification: 0 no scale, 2 non-uniform scale, any other value uniform scale.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& localToWorld, uint32_t transformType,
                                    const Sphere& sphere);
bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);

bool IntersectCapsulePoint(const Capsule& capsule, const Vector3f& point);
bool IntersectCapsuleSphere(const Capsule& capsule, const Sphere& sphere);
bool IntersectCapsuleCapsule(const Capsule& a, const Capsule& b);
// Squared distance from point to the segment start..end; a segment shorter than about 3e-3 counts as
// its start point.
float SqrDistancePointSegment(const Vector3f& point, const Vector3f& start, const Vector3f& end);

// true when the sphere touches or overlaps the triangle a, b, c.
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// true when triangles v0 v1 v2 and u0 u1 u2 intersect. For triangles in different planes the
// intersection segment is written to segmentStart and segmentEnd; for triangles in one plane coplanar is
// set and no segment is written.
bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, Vector3f& segmentStart, Vector3f& segmentEnd,
                               bool& coplanar);

// 0 when a <= 0, 1 when a >= b, else a / b.
float ClampedRatio(float a, float b);
