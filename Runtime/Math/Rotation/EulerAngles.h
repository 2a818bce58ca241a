#pragma once

// Euler angles in radians with the order in which the three axis rotations act on a vector.

#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

enum RotationOrder : int32_t
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    // The order used wherever none is stored.
    kOrderDefault = kOrderZXY,
};

// Orders outside 0..5 (which stored data may carry) log an error and are taken as the default order.
RotationOrder SanitizeRotationOrder(int32_t order);

Quaternionf QuaternionFromEuler(const Vector3f& radians, int32_t order = kOrderDefault);
// Near gimbal lock the angle of the axis that acts first is 0 and the last-acting one absorbs it.
Vector3f EulerFromQuaternion(const Quaternionf& q, int32_t order = kOrderDefault);
