#pragma once

// Scalar helpers shared by the value types and the algebra built on them.

#include <bit>
#include <cmath>
#include <cstdint>

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kTwoPI = 6.28318530717958647692f;
inline constexpr float kDeg2Rad = kPI / 180.0f;

inline constexpr float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

inline constexpr float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline constexpr float Abs(float v)
{
    return v < 0.0f ? -v : v;
}

inline constexpr uint32_t FloatAsBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

inline constexpr float BitsAsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// True when every pair of the count floats differs by at most the tolerance (inclusive; NaN never
// compares equal).
inline bool CompareFloatsApproximately(const float* a, const float* b, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    return true;
}

// Truncation toward zero that saturates at the type's range; NaN gives 0. For values that come from
// data, where a plain conversion outside the range is undefined.
inline int32_t TruncateToInt32Saturated(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

inline uint32_t TruncateToUInt32Saturated(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(v);
}
