#pragma once

// Direction operations built on rotations: perpendiculars, Gram-Schmidt, turning one vector towards
// another and spherical interpolation of vectors.

#include "Runtime/Math/Vector/Vector3f.h"

// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);

// Safe Gram-Schmidt: degenerate inputs are replaced by perpendicular axes instead of dividing by zero.
void OrthoNormalize(Vector3f& a, Vector3f& b);
void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c);
// Plain Gram-Schmidt, for inputs known to be independent.
void OrthoNormalizeUnchecked(Vector3f& a, Vector3f& b, Vector3f& c);

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
// Interpolates direction by angle and length linearly; t is not clamped.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);
Vector3f Vector3SlerpClamped(const Vector3f& a, const Vector3f& b, float t);
