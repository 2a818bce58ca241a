#pragma once

// IEEE 754 binary16 conversion: sign bit 15, 5 exponent bits, 10 mantissa bits.

#include "Runtime/Math/MathUtility.h"

#include <cstdint>

// Rounds half away from zero; values at and above 65520 become infinity, NaN stays NaN.
uint16_t FloatToHalf(float value);

// Exact. Inline: it is a few integer operations, called per vertex and per texel.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t magnitude = half & 0x7FFFu;
    uint32_t bits = (magnitude << 13) + 0x38000000u;
    if (magnitude >= 0x7C00u)
        bits += 0x38000000u; // infinity and NaN keep the all-ones exponent
    else if (magnitude < 0x400u)
        // Subnormal (and zero): place the mantissa under exponent -14 and remove the implicit bit
        // again; both steps are exact.
        bits = FloatAsBits(BitsAsFloat(bits + 0x00800000u) - 6.103515625e-05f);
    return BitsAsFloat(bits | (uint32_t(half & 0x8000u) << 16));
}
