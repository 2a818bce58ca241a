#include "Runtime/Math/Curves/CurveConversion.h"

#include "Runtime/Math/Curves/CurveEditing.h"
#include "Runtime/Math/Rotation/EulerAngles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kCropTolerance = 0.001f;
constexpr float kComponentTimeTolerance = 2e-6f;

template <typename T>
using Traits = CurveValueTraits<T>;

template <typename T>
bool IsZero(const T& v)
{
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        if (Traits<T>::Component(v, c) != 0.0f)
            return false;
    }
    return true;
}

template <typename T>
bool Equal(const T& a, const T& b)
{
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        if (Traits<T>::Component(a, c) != Traits<T>::Component(b, c))
            return false;
    }
    return true;
}

// Wrap modes pass through the script numbering and back: 0 to 3 stay, anything else becomes Clamp.
int32_t NormalizedWrapMode(int32_t mode)
{
    return WrapModeFromScript(WrapModeToScript(mode));
}

template <typename Key>
int FirstKeyNotBefore(const dynamic_array<Key>& keys, float t)
{
    const Key* found =
        std::lower_bound(keys.begin(), keys.end(), t, [](const Key& key, float time) { return key.time < time; });
    return int(found - keys.begin());
}

template <typename T>
void SplitIntoFloatCurves(const AnimationCurveTpl<T>& source, AnimationCurve* const* destinations)
{
    uint32_t n = source.m_Curve.size();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        AnimationCurve& destination = *destinations[c];
        if (!destination.m_Curve.resize_uninitialized(n))
            continue;
        for (uint32_t i = 0; i < n; ++i)
        {
            const KeyframeTpl<T>& key = source.m_Curve[i];
            destination.m_Curve[i] =
                Keyframe(key.time, Traits<T>::Component(key.value, c), Traits<T>::Component(key.inSlope, c),
                         Traits<T>::Component(key.outSlope, c));
        }
        destination.m_PreInfinity = NormalizedWrapMode(source.m_PreInfinity);
        destination.m_PostInfinity = NormalizedWrapMode(source.m_PostInfinity);
        destination.ResetCache();
        destination.m_RotationOrder = source.m_RotationOrder;
    }
}

// The float curve's value and slopes at time, as a key: an existing key within the tolerance, else a
// split key; a single key holds with zero slopes, an unusable curve gives zeros.
Keyframe ComponentKeyAt(const AnimationCurve& curve, float time, int& hint)
{
    int n = curve.GetKeyCount();
    if (n > 1 && curve.HasFiniteTimeRange())
    {
        int j = curve.FindIndexWithHint(hint, time);
        hint = j;
        const Keyframe& left = curve.m_Curve[j];
        const Keyframe& right = curve.m_Curve[j + 1];
        if (std::fabs(time - left.time) < kComponentTimeTolerance)
            return left;
        if (std::fabs(time - right.time) < kComponentTimeTolerance)
            return right;
        return SplitKey(left, right, time);
    }
    if (n == 1)
        return Keyframe(time, curve.m_Curve[0].value);
    return Keyframe(time, 0.0f);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    float length = Magnitude(q);
    return length < 1e-5f ? Quaternionf::identity : q / length;
}

// An angle difference in degrees wrapped into [-180, 180).
float WrapDegrees(float d)
{
    return d + 180.0f - 360.0f * std::floor((d + 180.0f) / 360.0f) - 180.0f;
}

void CopyWrapModes(const AnimationCurveQuaternion& source, AnimationCurve& destination)
{
    destination.m_PreInfinity = NormalizedWrapMode(source.m_PreInfinity);
    destination.m_PostInfinity = NormalizedWrapMode(source.m_PostInfinity);
    destination.ResetCache();
}
} // namespace

template <typename T>
KeyframeTpl<T> SplitKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    if (Equal(lhs.value, rhs.value) && IsZero(lhs.outSlope) && IsZero(lhs.inSlope))
        return KeyframeTpl<T>(time, lhs.value, lhs.inSlope, lhs.outSlope);

    float dt = rhs.time - lhs.time;
    // Nothing to interpolate over: the left key, moved.
    if (!(dt > 0.0f))
        return KeyframeTpl<T>(time, lhs.value, lhs.inSlope, lhs.outSlope);
    float s = (time - lhs.time) / dt;
    if (s < -1e-5f || s > 1.00001f)
        return KeyframeTpl<T>(time, s < -1e-5f ? lhs.value : rhs.value);

    T m0 = lhs.outSlope * dt;
    T m1 = rhs.inSlope * dt;
    T slope;
    if (dt > 1.7453293e-7f)
    {
        float s2 = s * s;
        slope = (lhs.value * (6.0f * s2 - 6.0f * s) + m0 * (3.0f * s2 - 4.0f * s + 1.0f) + m1 * (3.0f * s2 - 2.0f * s) +
                 rhs.value * (-6.0f * s2 + 6.0f * s)) /
                dt;
    }
    else
    {
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            Traits<T>::Component(slope, c) = 5729578.0f;
    }
    T value = HermiteValue(lhs.value, m0, m1, rhs.value, s);
    ApplySteppedToSlope(slope, lhs, rhs);
    ApplySteppedToValue(value, lhs, rhs);
    return KeyframeTpl<T>(time, value, slope, slope);
}

template <typename T>
int NearestKeyIndex(const AnimationCurveTpl<T>& curve, float time)
{
    int n = curve.GetKeyCount();
    int j = FirstKeyNotBefore(curve.m_Curve, time);
    if (j == n)
        return n - 1;
    int i = std::max(j - 1, 0);
    return std::fabs(curve.m_Curve[i].time - time) > std::fabs(curve.m_Curve[j].time - time) ? j : i;
}

template <typename T>
bool CropCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end)
{
    if (!source.HasFiniteTimeRange())
        return false;
    const dynamic_array<KeyframeTpl<T>>& keys = source.m_Curve;
    float first = keys.front().time;
    float last = keys.back().time;
    float a = start < first ? first : std::min(start, last);
    float b = end < first ? first : std::min(end, last);

    int l = NearestKeyIndex(source, a);
    int o = NearestKeyIndex(source, b);
    // Written so that a NaN window is refused too.
    if (!(std::fabs(a - b) > kCropTolerance))
        return false;

    dynamic_array<KeyframeTpl<T>> cropped(kLabelDynamicArray);
    if (!cropped.reserve(uint32_t(std::max(o - l, 0) + 3)))
        return false;

    if (std::fabs(a - keys[l].time) <= kCropTolerance)
    {
        cropped.push_back(keys[l]);
        ++l;
    }
    else
    {
        int j = source.FindIndex(a);
        cropped.push_back(SplitKey(keys[j], keys[j + 1], a));
        if (a > keys[l].time)
            ++l;
    }

    KeyframeTpl<T> endKey;
    if (std::fabs(b - keys[o].time) <= kCropTolerance)
    {
        endKey = keys[o];
    }
    else
    {
        int j = source.FindIndex(b);
        endKey = SplitKey(keys[j], keys[j + 1], b);
        if (b > keys[o].time)
            ++o;
    }
    for (int i = l; i < o; ++i)
        cropped.push_back(keys[i]);
    cropped.push_back(endKey);

    // Shifted by the requested start, not the clamped one.
    for (KeyframeTpl<T>& key : cropped)
        key.time -= start;

    destination.m_Curve = std::move(cropped);
    destination.DropNonFiniteKeys();
    destination.ResetCache();
    return destination.HasFiniteTimeRange();
}

void SplitIntoComponents(const AnimationCurveVector3& source, AnimationCurve& x, AnimationCurve& y, AnimationCurve& z)
{
    AnimationCurve* destinations[3] = {&x, &y, &z};
    SplitIntoFloatCurves(source, destinations);
}

void SplitIntoComponents(const AnimationCurveQuaternion& source, AnimationCurve& x, AnimationCurve& y,
                         AnimationCurve& z, AnimationCurve& w)
{
    AnimationCurve* destinations[4] = {&x, &y, &z, &w};
    SplitIntoFloatCurves(source, destinations);
}

template <typename T>
void SetComponentCurve(const AnimationCurve& component, int index, AnimationCurveTpl<T>& destination,
                       const T& defaultValue)
{
    if (index < 0 || index >= Traits<T>::kComponents)
        return;
    if (index == 0)
    {
        destination.m_PreInfinity = NormalizedWrapMode(component.m_PreInfinity);
        destination.m_PostInfinity = NormalizedWrapMode(component.m_PostInfinity);
    }

    if (destination.GetKeyCount() == 0)
    {
        uint32_t n = component.m_Curve.size();
        if (destination.m_Curve.resize_uninitialized(n))
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const Keyframe& source = component.m_Curve[i];
                KeyframeTpl<T> key(source.time, defaultValue);
                Traits<T>::Component(key.value, index) = source.value;
                Traits<T>::Component(key.inSlope, index) = source.inSlope;
                Traits<T>::Component(key.outSlope, index) = source.outSlope;
                destination.m_Curve[i] = key;
            }
        }
        destination.ResetCache();
        destination.m_RotationOrder = component.m_RotationOrder;
        return;
    }

    // First give the destination a key at every time of the float curve, without changing its shape.
    int hint = 0;
    for (const Keyframe& source : component.m_Curve)
    {
        float t = source.time;
        if (destination.GetKeyCount() > 1 && destination.HasFiniteTimeRange())
        {
            int j = destination.FindIndexWithHint(hint, t);
            hint = j;
            const KeyframeTpl<T>& left = destination.m_Curve[j];
            const KeyframeTpl<T>& right = destination.m_Curve[j + 1];
            if (std::fabs(t - left.time) < kComponentTimeTolerance ||
                std::fabs(t - right.time) < kComponentTimeTolerance)
                continue;
            destination.InsertKey(SplitKey(left, right, t));
            hint = 0;
        }
        else
        {
            KeyframeTpl<T> copy = destination.m_Curve[0];
            copy.time = t;
            destination.InsertKey(copy);
        }
    }

    // Then the component follows the float curve at every destination key.
    hint = 0;
    for (KeyframeTpl<T>& key : destination.m_Curve)
    {
        Keyframe source = ComponentKeyAt(component, key.time, hint);
        Traits<T>::Component(key.value, index) = source.value;
        Traits<T>::Component(key.inSlope, index) = source.inSlope;
        Traits<T>::Component(key.outSlope, index) = source.outSlope;
    }
    destination.ResetCache();
}

void QuaternionCurveToEulerCurves(const AnimationCurveQuaternion& source, AnimationCurve& x, AnimationCurve& y,
                                  AnimationCurve& z)
{
    AnimationCurve* destinations[3] = {&x, &y, &z};
    int n = source.GetKeyCount();
    for (AnimationCurve* destination : destinations)
        destination->m_Curve.resize_uninitialized(uint32_t(n));
    if (x.GetKeyCount() != n || y.GetKeyCount() != n || z.GetKeyCount() != n)
        n = 0;
    const dynamic_array<KeyframeQuaternion>& keys = source.m_Curve;

    for (int i = 0; i < n; ++i)
    {
        const KeyframeQuaternion& key = keys[i];
        Vector3f e = EulerFromQuaternion(NormalizedOrIdentity(key.value), source.m_RotationOrder) * kRadiansToDegrees;
        // A lone key has no neighbour to measure its tangents against: it holds.
        if (n == 1)
        {
            for (int k = 0; k < 3; ++k)
                destinations[k]->m_Curve[i] = Keyframe(key.time, e[k]);
            continue;
        }
        float dtIn = i == 0 ? keys[1].time - keys[0].time : key.time - keys[i - 1].time;
        float dtOut = i == n - 1 ? key.time - keys[i - 1].time : keys[i + 1].time - key.time;
        // The Bezier control points of the key's tangents, as rotations.
        Quaternionf qIn = NormalizedOrIdentity(key.value + key.inSlope * dtIn / 3.0f);
        Quaternionf qOut = NormalizedOrIdentity(key.value + key.outSlope * dtOut / 3.0f);
        Vector3f eIn = EulerFromQuaternion(qIn, source.m_RotationOrder) * kRadiansToDegrees;
        Vector3f eOut = EulerFromQuaternion(qOut, source.m_RotationOrder) * kRadiansToDegrees;
        for (int k = 0; k < 3; ++k)
        {
            destinations[k]->m_Curve[i] = Keyframe(key.time, e[k], WrapDegrees(eIn[k] - e[k]) * 3.0f / dtIn,
                                                   WrapDegrees(eOut[k] - e[k]) * 3.0f / dtOut);
        }
    }
    for (AnimationCurve* destination : destinations)
        CopyWrapModes(source, *destination);
}

Quaternionf SampleEulerCurves(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z, float time)
{
    Vector3f degrees(x.Sample(time), y.Sample(time), z.Sample(time));
    return QuaternionFromEuler(degrees * kDegreesToRadians, x.m_RotationOrder);
}

void EulerCurvesToQuaternionCurve(const AnimationCurve& x, const AnimationCurve& y, const AnimationCurve& z,
                                  AnimationCurveQuaternion& destination)
{
    const AnimationCurve* curves[3] = {&x, &y, &z};
    for (const AnimationCurve* curve : curves)
    {
        for (const Keyframe& key : curve->m_Curve)
            destination.InsertKey(KeyframeQuaternion(key.time, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)));
    }
    dynamic_array<KeyframeQuaternion>& keys = destination.m_Curve;
    for (KeyframeQuaternion& key : keys)
        key.value = SampleEulerCurves(x, y, z, key.time);
    // Slopes from samples a thousandth of the segment inside each end.
    for (uint32_t i = 0; i + 1 < keys.size(); ++i)
    {
        float t0 = keys[i].time;
        float t1 = keys[i + 1].time;
        float ta = 0.999f * t0 + 0.001f * t1;
        float tb = 0.001f * t0 + 0.999f * t1;
        keys[i].outSlope = (SampleEulerCurves(x, y, z, ta) - keys[i].value) * 1000.0f / (t1 - t0);
        keys[i + 1].inSlope = (keys[i + 1].value - SampleEulerCurves(x, y, z, tb)) * 1000.0f / (t1 - t0);
    }
    destination.m_PreInfinity = x.m_PreInfinity;
    destination.m_PostInfinity = x.m_PostInfinity;
    destination.ResetCache();
    EnsureContinuityWithSlopes(destination);
}

template <typename T>
void FitSegmentSlopes(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs, float a, float b, const T& valueA, const T& valueB)
{
    float dt = rhs.time - lhs.time;
    if (std::fabs(dt) < 1.1920929e-7f)
    {
        lhs.outSlope = Traits<T>::Zero();
        rhs.inSlope = Traits<T>::Zero();
        return;
    }
    HermiteBasisValues ha = HermiteBasis(a);
    HermiteBasisValues hb = HermiteBasis(b);
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        double left = Traits<T>::Component(lhs.value, c);
        double right = Traits<T>::Component(rhs.value, c);
        double rA = double(Traits<T>::Component(valueA, c)) - ha.h00 * left - ha.h01 * right;
        double rB = double(Traits<T>::Component(valueB, c)) - hb.h00 * left - hb.h01 * right;
        double m0 = (rA / ha.h11 - rB / hb.h11) / (ha.h10 / ha.h11 - hb.h10 / hb.h11);
        double m1 = (rA - m0 * ha.h10) / ha.h11;
        Traits<T>::Component(lhs.outSlope, c) = float(m0 / dt);
        Traits<T>::Component(rhs.inSlope, c) = float(m1 / dt);
    }
}

HermiteBasisValues HermiteBasis(double s)
{
    double s2 = s * s;
    double s3 = s2 * s;
    return {2.0 * s3 - 3.0 * s2 + 1.0, s3 - 2.0 * s2 + s, s3 - s2, -2.0 * s3 + 3.0 * s2};
}

#define VELTO_CURVE_CONVERSION_INSTANCES(T)                                                                            \
    template KeyframeTpl<T> SplitKey(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                             \
    template int NearestKeyIndex(const AnimationCurveTpl<T>&, float);                                                  \
    template bool CropCurve(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);                         \
    template void FitSegmentSlopes(KeyframeTpl<T>&, KeyframeTpl<T>&, float, float, const T&, const T&);

VELTO_CURVE_CONVERSION_INSTANCES(float)
VELTO_CURVE_CONVERSION_INSTANCES(Vector3f)
VELTO_CURVE_CONVERSION_INSTANCES(Quaternionf)

template void SetComponentCurve(const AnimationCurve&, int, AnimationCurveVector3&, const Vector3f&);
template void SetComponentCurve(const AnimationCurve&, int, AnimationCurveQuaternion&, const Quaternionf&);
