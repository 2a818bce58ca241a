#pragma once

// Rotations that aim one direction at another.

#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"

// Columns x, y, z with z along forward and y towards up. A zero forward or an up parallel to it gives
// the identity and false; a basis that fails to come out orthonormal gives false and leaves out as is.
bool RotationMatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
// False and out untouched when the matrix above fails.
bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

// Normalises both; a direction shorter than 1e-5 gives the identity.
Quaternionf QuaternionFromToRotation(const Vector3f& from, const Vector3f& to);
// For unit directions: no normalisation and no length test.
Quaternionf QuaternionFromToRotationUnnormalized(const Vector3f& from, const Vector3f& to);
