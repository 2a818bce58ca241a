#pragma once

// World values of a node, computed on every read by walking the parent indices up to node 0, and the
// conversions between world space and a node's local space. Nothing here allocates or recurses; reads
// are safe from any thread while no writer runs on the same hierarchy.
//
// Conventions: A·B applies B first; rotate(q, v) = q·(v, 0)·q*. With a scale component whose magnitude
// is below 1e-9 the world-to-local conversions are no true inverse: that axis collapses to 0.

#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/TransformBase.h"

Vector3f GetWorldPosition(const TransformHandle& handle);
Quaternionf GetWorldRotation(const TransformHandle& handle);
void GetWorldPositionAndRotation(const TransformHandle& handle, Vector3f& position, Quaternionf& rotation);
// The 3x3 world rotation-and-scale RS.
Matrix3x3f GetWorldRotationAndScale(const TransformHandle& handle);
// R(world rotation)ᵀ·RS: the scale left after the world rotation; skew shows off the diagonal.
Matrix3x3f GetWorldScaleMatrix(const TransformHandle& handle);
Matrix3x3f GetWorldToLocalRotationAndScale(const TransformHandle& handle);
Matrix4x4f GetLocalToWorldMatrix(const TransformHandle& handle);
Matrix4x4f GetWorldToLocalMatrix(const TransformHandle& handle);

Vector3f TransformPoint(const TransformHandle& handle, const Vector3f& point);
Vector3f TransformVector(const TransformHandle& handle, const Vector3f& vector);
Vector3f InverseTransformPoint(const TransformHandle& handle, const Vector3f& point);
Vector3f InverseTransformVector(const TransformHandle& handle, const Vector3f& vector);
// Rotations and scale signs, no scale magnitudes; the node's own scale is not applied.
Vector3f TransformDirection(const TransformHandle& handle, const Vector3f& direction);
Vector3f InverseTransformDirection(const TransformHandle& handle, const Vector3f& direction);
// A world rotation expressed in the node's local space.
Quaternionf InverseTransformRotation(const TransformHandle& handle, const Quaternionf& rotation);
void WorldToLocalPositionAndRotation(const TransformHandle& handle, Vector3f& position, Quaternionf& rotation);

// Turns the node's world rotation by angle radians about a world axis and stores it as local rotation;
// when it changed, queues the position and rotation systems and returns true (no change flags).
bool RotateAroundWorldAxis(const TransformHandle& handle, const Vector3f& axis, float angle);
// Stores a world position, rotation and scale matrix as the node's local values, keeping its world
// placement under a new parent; queues the systems of what changed and returns whether anything did.
// No change flags are marked.
bool SetNodeWorldPositionRotationScale(const TransformHandle& handle, const Vector3f& position,
                                       const Quaternionf& rotation, const Matrix3x3f& scale);

// The building blocks the setters share.
// r / |r|, or the identity when |r|² is not above 1e-30.
Quaternionf NormalizeRotationSafe(const Quaternionf& rotation);
// Component-wise 1/s, 0 where |s| < 1e-9.
Vector3f InverseScale(const Vector3f& scale);
// Setters compare component by component for inequality, so a NaN always counts as a change.
inline bool AnyComponentDiffers(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}
inline bool AnyComponentDiffers(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}
