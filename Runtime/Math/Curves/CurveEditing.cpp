#include "Runtime/Math/Curves/CurveEditing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTimeEpsilon = 1e-5f;

template <typename T>
T Quotient(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    return (b.value - a.value) / (b.time - a.time);
}

// The difference quotient from a to b, 0 over a time step too short to trust.
template <typename T>
T GuardedQuotient(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    float dt = b.time - a.time;
    return std::fabs(dt) > kTimeEpsilon ? (b.value - a.value) / dt : CurveValueTraits<T>::Zero();
}

template <typename T>
void SetSlope(KeyframeTpl<T>& key, const T& slope)
{
    key.inSlope = slope;
    key.outSlope = slope;
}

// The incoming and outgoing quotients around key i weighted by the bias.
template <typename T>
T WeightedSlope(const AnimationCurveTpl<T>& curve, int prev, int i, int next, float bias)
{
    T incoming = GuardedQuotient(curve.m_Curve[prev], curve.m_Curve[i]);
    T outgoing = GuardedQuotient(curve.m_Curve[i], curve.m_Curve[next]);
    return incoming * ((bias + 1.0f) * 0.5f) + outgoing * ((1.0f - bias) * 0.5f);
}

template <typename T>
void SmoothKey(AnimationCurveTpl<T>& curve, int i, float bias)
{
    int n = curve.GetKeyCount();
    if (n <= 1 || i < 0 || i >= n)
        return;
    dynamic_array<KeyframeTpl<T>>& keys = curve.m_Curve;
    T slope;
    if (i == 0)
        slope = Quotient(keys[0], keys[1]);
    else if (i == n - 1)
        slope = Quotient(keys[i - 1], keys[i]);
    else
        slope = WeightedSlope(curve, i - 1, i, i + 1, bias);
    SetSlope(keys[i], slope);
    curve.ResetCache();
}

// Negates each key that points away from the one before it, beginning with the last key as the one
// before the first. Returns false when the curve is empty or its end times are not finite.
bool FlipForContinuity(AnimationCurveQuaternion& curve, bool withSlopes)
{
    if (!curve.HasFiniteTimeRange())
        return false;
    dynamic_array<KeyframeQuaternion>& keys = curve.m_Curve;
    Quaternionf previous = keys.back().value;
    for (KeyframeQuaternion& key : keys)
    {
        if (Dot(previous, key.value) < 0.0f)
        {
            key.value = -key.value;
            if (withSlopes)
            {
                key.inSlope = -key.inSlope;
                key.outSlope = -key.outSlope;
            }
        }
        previous = key.value;
    }
    return true;
}
} // namespace

void SmoothTangents(AnimationCurve& curve, int index, float bias)
{
    SmoothKey(curve, index, bias);
}

void SmoothAllTangents(AnimationCurve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        SmoothKey(curve, i, 0.0f);
}

void SmoothAllTangents(AnimationCurveVector3& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        SmoothKey(curve, i, 0.0f);
}

void SmoothTangentsClamped(AnimationCurve& curve, int index, float bias)
{
    int n = curve.GetKeyCount();
    if (n <= 1 || index < 0 || index >= n)
        return;
    dynamic_array<Keyframe>& keys = curve.m_Curve;
    int i = index;
    float slope = 0.0f;
    if (i != 0 && i != n - 1)
    {
        float dx1 = keys[i].time - keys[i - 1].time;
        float dx2 = keys[i + 1].time - keys[i].time;
        float dy1 = keys[i].value - keys[i - 1].value;
        float dy2 = keys[i + 1].value - keys[i].value;
        float s1 = std::fabs(dx1) > kTimeEpsilon ? dy1 / dx1 : 0.0f;
        float s2 = std::fabs(dx2) > kTimeEpsilon ? dy2 / dx2 : 0.0f;
        float s = std::fabs(dx1 + dx2) > kTimeEpsilon ? (dy1 + dy2) / (dx1 + dx2) : 0.0f;
        // Only a key between a rise and a rise (or a fall and a fall) keeps a slope.
        if ((s1 > 0.0f && s2 > 0.0f) || (s1 < 0.0f && s2 < 0.0f))
        {
            float h = (1.0f - bias) * 0.5f;
            float w = (bias + h) * (dy1 + dy2);
            float f = (dy1 + dy2) * h;
            bool usableF = std::fabs(f) > kTimeEpsilon;
            if (std::fabs(dy1) >= std::fabs(w))
            {
                float q = usableF ? (dy1 - w) / f : 0.0f;
                slope = (1.0f - q) * s;
            }
            else if (std::fabs(f) > std::fabs(dy1))
            {
                slope = usableF ? s * (dy1 / f) : 0.0f;
            }
            else
            {
                slope = s;
            }
        }
    }
    SetSlope(keys[i], slope);
    curve.ResetCache();
}

template <typename T>
void SmoothTangentsLooped(AnimationCurveTpl<T>& curve, int index, float bias)
{
    int n = curve.GetKeyCount();
    if (n <= 1 || index < 0 || index >= n)
        return;
    int prev = index == 0 ? n - 2 : index - 1;
    int next = index == n - 1 ? 1 : index + 1;
    SetSlope(curve.m_Curve[index], WeightedSlope(curve, prev, index, next, bias));
    curve.ResetCache();
}

template <typename T>
void AddLoopKey(AnimationCurveTpl<T>& curve, float time)
{
    if (!curve.HasFiniteTimeRange())
        return;
    const KeyframeTpl<T>& first = curve.m_Curve[0];
    KeyframeTpl<T> key(time, first.value, first.outSlope, first.outSlope);
    curve.InsertKey(key);
    SmoothTangentsLooped(curve, 0, 0.0f);
    SmoothTangentsLooped(curve, curve.GetKeyCount() - 1, 0.0f);
}

void SetLinearSegment(AnimationCurve& curve, int segment)
{
    int n = curve.GetKeyCount();
    if (n < 2 || segment < 0 || segment > n - 2)
        return;
    Keyframe& left = curve.m_Curve[segment];
    Keyframe& right = curve.m_Curve[segment + 1];
    float slope = (left.value - right.value) / (left.time - right.time);
    left.outSlope = slope;
    right.inSlope = slope;
}

void MakeLinear(AnimationCurve& curve)
{
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        SetLinearSegment(curve, i);
}

int AddKeySmooth(AnimationCurve& curve, float time, float value)
{
    int a = curve.InsertKey(Keyframe(time, value));
    if (a < 0)
        return -1;
    if (a > 0)
        SmoothTangents(curve, a - 1, 0.0f);
    SmoothTangents(curve, a, 0.0f);
    if (a + 1 < curve.GetKeyCount())
        SmoothTangents(curve, a + 1, 0.0f);
    return a;
}

int MoveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    Keyframe original = curve.m_Curve[index];
    curve.EraseKeys(index, index + 1);

    Keyframe moved = key;
    int n = curve.GetKeyCount();
    int j = curve.FindIndex(moved.time);
    auto collides = [&](int k) { return std::fabs(curve.m_Curve[k].time - moved.time) < kTimeEpsilon; };
    if (j < 0)
    {
        // Beyond the remaining keys a time just past the last key still counts as hitting it.
        if (n > 0 && collides(n - 1))
            moved.time = original.time;
    }
    else if ((j > 0 && collides(std::min(j - 1, n - 1))) || collides(std::min(j, n - 1)) ||
             (j + 1 < n && collides(std::min(j + 1, n - 1))) || collides(n - 1))
    {
        moved.time = original.time;
    }

    int result = curve.InsertKey(moved);
    if (result < 0)
        curve.InsertKey(original);
    return result;
}

void EnsureContinuityWithSlopes(AnimationCurveQuaternion& curve)
{
    FlipForContinuity(curve, true);
}

void EnsureContinuityAndSmooth(AnimationCurveQuaternion& curve)
{
    if (!FlipForContinuity(curve, false))
        return;
    for (int j = 0; j < curve.GetKeyCount(); ++j)
        SmoothKey(curve, j, 0.0f);
}

void EnsureLastKeyContinuity(AnimationCurveQuaternion& curve)
{
    int n = curve.GetKeyCount();
    if (n < 2)
        return;
    KeyframeQuaternion& last = curve.m_Curve[n - 1];
    if (Dot(curve.m_Curve[n - 2].value, last.value) < 0.0f)
        last.value = -last.value;
    SmoothTangentsLooped(curve, n - 1, 0.0f);
}

void EnsureQuaternionContinuity(AnimationCurve* x, AnimationCurve* y, AnimationCurve* z, AnimationCurve* w)
{
    if (x == nullptr || y == nullptr || z == nullptr || w == nullptr)
        return;
    int n = x->GetKeyCount();
    if (n == 0 || y->GetKeyCount() != n || z->GetKeyCount() != n || w->GetKeyCount() != n)
        return;
    AnimationCurve* curves[4] = {x, y, z, w};
    auto keyAt = [&](int i)
    { return Quaternionf(x->m_Curve[i].value, y->m_Curve[i].value, z->m_Curve[i].value, w->m_Curve[i].value); };
    Quaternionf previous = keyAt(n - 1);
    for (int i = 0; i < n; ++i)
    {
        Quaternionf current = keyAt(i);
        if (Dot(previous, current) < 0.0f)
        {
            for (AnimationCurve* curve : curves)
                curve->m_Curve[i].value = -curve->m_Curve[i].value;
            current = -current;
        }
        previous = current;
    }
    for (AnimationCurve* curve : curves)
        SmoothAllTangents(*curve);
}

template void SmoothTangentsLooped(AnimationCurve&, int, float);
template void SmoothTangentsLooped(AnimationCurveVector3&, int, float);
template void SmoothTangentsLooped(AnimationCurveQuaternion&, int, float);
template void AddLoopKey(AnimationCurve&, float);
template void AddLoopKey(AnimationCurveVector3&, float);
template void AddLoopKey(AnimationCurveQuaternion&, float);
