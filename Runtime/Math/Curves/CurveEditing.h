#pragma once

// Key slopes from neighbouring keys, loop closing, moving and adding keys with automatic tangents, and
// sign continuity of quaternion keys. Each operation edits one curve in place; the slope of a key means
// both its inSlope and outSlope, which these operations always set alike. A one-sided difference
// quotient over a time step of 1e-5 or less counts as 0, except where a function says it is unguarded.
//
// Every operation that changes slopes resets the curve's caches, except SetLinearSegment, MakeLinear and
// EnsureContinuityWithSlopes, which leave that to the caller. Key indices outside the curve do nothing.

#include "Runtime/Math/Curves/AnimationCurve.h"

// Key index's slope from its neighbours: bias 0 the mean of the two quotients, +1 the incoming one, -1
// the outgoing one. The end keys take their one quotient unguarded.
void SmoothTangents(AnimationCurve& curve, int index, float bias);
// SmoothTangents with bias 0 on every key, in order.
void SmoothAllTangents(AnimationCurve& curve);
void SmoothAllTangents(AnimationCurveVector3& curve);
// Like SmoothTangents without overshoot: extrema, flat sides and the end keys get slope 0.
void SmoothTangentsClamped(AnimationCurve& curve, int index, float bias);
// Like SmoothTangents for every key, the end keys taking their missing neighbour from the other end.
template <typename T>
void SmoothTangentsLooped(AnimationCurveTpl<T>& curve, int index, float bias);
// Appends a copy of the first key at time (unless a key is there) and smooths both ends as a loop.
template <typename T>
void AddLoopKey(AnimationCurveTpl<T>& curve, float time);

// Straight-line slopes across one segment: its left key's outSlope and its right key's inSlope.
void SetLinearSegment(AnimationCurve& curve, int segment);
void MakeLinear(AnimationCurve& curve);

// Inserts a key with smoothed tangents and re-smooths its neighbours; the index, or -1 when a key with
// that time exists.
int AddKeySmooth(AnimationCurve& curve, float time, float value);
// Replaces key index by key, keeping the time order. A new time within 1e-5 of a neighbour (or of the
// last key) keeps the old time. The new index, or -1 when the time is taken by another key, in which
// case the curve is left with its original key.
int MoveKey(AnimationCurve& curve, int index, const Keyframe& key);

// Negates keys (value and slopes) so that neighbours lie in one hemisphere, starting from the last key.
void EnsureContinuityWithSlopes(AnimationCurveQuaternion& curve);
// Negates key values for continuity, then recomputes every slope.
void EnsureContinuityAndSmooth(AnimationCurveQuaternion& curve);
// Negates the last value towards the one before it and re-smooths it as a loop.
void EnsureLastKeyContinuity(AnimationCurveQuaternion& curve);
// The continuity pass over a quaternion kept as four float curves of one key count, then smoothed
// tangents on every key of each; nothing when a curve is missing or the counts differ.
void EnsureQuaternionContinuity(AnimationCurve* x, AnimationCurve* y, AnimationCurve* z, AnimationCurve* w);

extern template void SmoothTangentsLooped(AnimationCurve&, int, float);
extern template void SmoothTangentsLooped(AnimationCurveVector3&, int, float);
extern template void SmoothTangentsLooped(AnimationCurveQuaternion&, int, float);
extern template void AddLoopKey(AnimationCurve&, float);
extern template void AddLoopKey(AnimationCurveVector3&, float);
extern template void AddLoopKey(AnimationCurveQuaternion&, float);
