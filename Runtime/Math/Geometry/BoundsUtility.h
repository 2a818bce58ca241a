#pragma once

// Measuring and transforming boxes, and the clip planes of a view-projection matrix.

#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Geometry/Sphere.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

// Faces count as inside.
bool AABBContainsPoint(const AABB& box, const Vector3f& point);
bool BoundsMinMaxContainsPoint(const BoundsMinMax& box, const Vector3f& point);

// The closest point of the box to point and its squared distance; a point inside is its own closest
// point at distance 0.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
// 0 inside or on the box.
float SqrDistancePointAABB(const AABB& box, const Vector3f& point);

// The box enclosing box transformed by an affine matrix (translation included).
AABB TransformAABBAffine(const AABB& box, const Matrix4x4f& m);
// The box of the eight transformed corners.
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m);
BoundsMinMax TransformAABBByCornersMinMax(const BoundsMinMax& box, const Matrix4x4f& m);
AABB TransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The inverse of TransformAABBRotationTranslation for a unit rotation: world box into local space.
AABB InverseTransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

// Squared distance from point to the infinite line through origin along direction.
float SqrDistancePointLine(const Vector3f& origin, const Vector3f& direction, const Vector3f& point);
// The sphere about the origin that holds all points; radius 0 for none.
Sphere BoundingSphereAboutOrigin(const Vector3f* points, int count);

// The clip planes left, right, bottom, top, near, far of a view-projection matrix, normals pointing
// into the view volume.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);
