#pragma once

// A key of an animation curve: the value at a time with the incoming and outgoing slope there. Keys are
// plain records without padding; files store them as raw floats in field order.
//
// A slope of +infinity marks a stepped tangent: the segment it touches holds its left value. Float and
// vector keys step per component; a quaternion key steps all four components together as soon as one
// slope component of the segment is +infinity.

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

template <typename T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    // Both slopes zero.
    KeyframeTpl(float time_, const T& value_);
    constexpr KeyframeTpl(float time_, const T& value_, const T& inSlope_, const T& outSlope_)
        : time(time_), value(value_), inSlope(inSlope_), outSlope(outSlope_)
    {
    }

    // Keys of all three value types are stored under one type name; only the value nodes differ.
    static const char* GetSerializedTypeName() { return "Keyframe"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;
using KeyframeVector3 = KeyframeTpl<Vector3f>;
using KeyframeQuaternion = KeyframeTpl<Quaternionf>;

static_assert(sizeof(Keyframe) == 16 && offsetof(Keyframe, outSlope) == 12);
static_assert(sizeof(KeyframeVector3) == 40 && offsetof(KeyframeVector3, outSlope) == 28);
static_assert(sizeof(KeyframeQuaternion) == 52 && offsetof(KeyframeQuaternion, outSlope) == 36);

// Per-component access shared by the curve code of all three value types.
template <typename T>
struct CurveValueTraits;

template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    // Float and vector keys step each component on its own.
    static constexpr bool kStepsTogether = false;
    static constexpr float Zero() { return 0.0f; }
    static constexpr float& Component(float& v, int) { return v; }
    static constexpr float Component(const float& v, int) { return v; }
};

template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsTogether = false;
    static constexpr Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static constexpr float& Component(Vector3f& v, int i) { return v[i]; }
    static constexpr float Component(const Vector3f& v, int i) { return v[i]; }
};

template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepsTogether = true;
    static constexpr Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static constexpr float& Component(Quaternionf& v, int i) { return v[i]; }
    static constexpr float Component(const Quaternionf& v, int i) { return v[i]; }
};

template <typename T>
KeyframeTpl<T>::KeyframeTpl(float time_, const T& value_)
    : time(time_), value(value_), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
{
}

// Infinite or NaN: all exponent bits set.
inline bool IsNonFiniteBits(float v)
{
    return (FloatAsBits(v) & 0x7F800000u) == 0x7F800000u;
}

// Bit c is set when component c of the segment lhs..rhs is stepped.
template <typename T>
uint32_t SteppedComponentMask(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    using Traits = CurveValueTraits<T>;
    uint32_t mask = 0;
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        if (Traits::Component(lhs.outSlope, c) == INFINITY || Traits::Component(rhs.inSlope, c) == INFINITY)
            mask |= 1u << c;
    }
    if (Traits::kStepsTogether && mask != 0)
        mask = (1u << Traits::kComponents) - 1;
    return mask;
}

// Calls visit(c) for every stepped component c of the segment lhs..rhs.
template <typename T, typename Visit>
void ForEachSteppedComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, Visit visit)
{
    uint32_t mask = SteppedComponentMask(lhs, rhs);
    for (int c = 0; mask != 0; ++c, mask >>= 1)
    {
        if (mask & 1u)
            visit(c);
    }
}

// The stepped components of an interpolated value become the left value.
template <typename T>
void ApplySteppedToValue(T& value, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    using Traits = CurveValueTraits<T>;
    ForEachSteppedComponent(lhs, rhs, [&](int c) { Traits::Component(value, c) = Traits::Component(lhs.value, c); });
}

// The stepped components of an interpolated slope become +infinity.
template <typename T>
void ApplySteppedToSlope(T& slope, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    ForEachSteppedComponent(lhs, rhs, [&](int c) { CurveValueTraits<T>::Component(slope, c) = INFINITY; });
}

// The cubic Hermite value between two keys at the normalised position s, with the slopes already
// scaled by the segment length; the sums run in this order for every value type.
template <typename T>
T HermiteValue(const T& lhs, const T& m0, const T& m1, const T& rhs, float s)
{
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h11 = s3 - s2;
    float h01 = -2.0f * s3 + 3.0f * s2;
    return ((lhs * h00 + m0 * h10) + m1 * h11) + rhs * h01;
}

// The Hermite value between two keys at time, without stepping or wrapping; keys at one time give the
// left value.
template <typename T>
T HermiteBetweenKeys(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    float dt = rhs.time - lhs.time;
    if (dt == 0.0f)
        return HermiteValue(lhs.value, CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(), rhs.value, 0.0f);
    return HermiteValue(lhs.value, lhs.outSlope * dt, rhs.inSlope * dt, rhs.value, (time - lhs.time) / dt);
}
