#pragma once

// Euler angles in degrees of a transform's local rotation, for the six rotation orders (0 X-Y-Z, 1 X-Z-Y,
// 2 Y-Z-X, 3 Y-X-Z, 4 Z-X-Y, 5 Z-Y-X: the order in which the axis rotations act). Orders are checked here,
// before any call into the general Euler helpers, because stored or scripted values may be anything.

#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

constexpr bool IsValidTransformRotationOrder(int32_t order)
{
    return order >= 0 && order <= 5;
}

// The unnormalised quaternion of the angles; false, with out untouched, for an order outside 0..5.
bool TransformEulerToQuaternion(const Vector3f& degrees, int32_t order, Quaternionf& out);
// First and last angle in (-180, 180], the middle one in [-90, 90]. Near gimbal lock (the middle
// angle's sine squared not below 0.99999595) the last angle is exactly 0 and the first takes the whole
// turn. (0, 0, 0) for an order outside 0..5.
Vector3f TransformQuaternionToEuler(const Quaternionf& rotation, int32_t order);
