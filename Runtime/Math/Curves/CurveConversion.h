#pragma once

// Moving key data between the three curve kinds, cutting curves to a time window without changing
// their shape, rotation curves to and from Euler-angle curves (in degrees), and fitting the slopes of
// one segment to samples. A split key is a key built inside a segment so that inserting it leaves the
// curve's shape as it was.

#include "Runtime/Math/Curves/AnimationCurve.h"

// The key at time inside lhs..rhs, with the segment's value and slope there. Outside the segment the
// nearer end value with zero slopes; a segment without length gives lhs moved to time.
template <typename T>
KeyframeTpl<T> SplitKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

// The key nearest in time (ties go to the earlier key); -1 without keys.
template <typename T>
int NearestKeyIndex(const AnimationCurveTpl<T>& curve, float time);

// The part of source between start and end (clamped to its keys, tolerance 0.001) into destination's
// keys, shifted so that start lands at 0. False, with destination untouched, for an empty or non-finite
// source or a window narrower than 0.001; false also when the result has no finite keys. Destination's
// wrap modes and rotation order stay as they were.
template <typename T>
bool CropCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end);

// One float curve per component, with the source's times, wrap modes and rotation order.
void SplitIntoComponents(const AnimationCurveVector3& source, AnimationCurve& x, AnimationCurve& y, AnimationCurve& z);
void SplitIntoComponents(const AnimationCurveQuaternion& source, AnimationCurve& x, AnimationCurve& y,
                         AnimationCurve& z, AnimationCurve& w);

// Stores a float curve as component index of destination. Into keyed destinations, every float key's
// time gets a split key (unless one lies within 2e-6) and the component then follows the float curve;
// an empty destination gets the float curve's keys with defaultValue in the other components.
template <typename T>
void SetComponentCurve(const AnimationCurve& component, int index, AnimationCurveTpl<T>& destination,
                       const T& defaultValue);

// Euler-angle curves in degrees with the rotation curve's key times, using its rotation order.
void QuaternionCurveToEulerCurves(const AnimationCurveQuaternion& source, AnimationCurve& x, AnimationCurve& y,
                                  AnimationCurve& z);
// The rotation of three Euler-angle curves (degrees, x's rotation order) at time; samples through the
// curves' own caches.
Quaternionf SampleEulerCurves(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, float time);
// Keys at every key time of the three curves, slopes from nearby samples, then sign continuity.
void EulerCurvesToQuaternionCurve(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z,
                                  AnimationCurveQuaternion& destination);

// HermiteBetweenKeys (the value between two keys without stepping or wrapping) is in Keyframe.h.

// Sets lhs.outSlope and rhs.inSlope so that the segment passes through valueA at the normalised position
// a and valueB at b; zero slopes for a segment shorter than 2^-23.
template <typename T>
void FitSegmentSlopes(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs, float a, float b, const T& valueA, const T& valueB);

struct HermiteBasisValues
{
    double h00, h10, h11, h01;
};
HermiteBasisValues HermiteBasis(double s);
