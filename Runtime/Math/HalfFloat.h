#pragma once

// IEEE 754 binary16 conversion: sign bit 15, 5 exponent bits, 10 mantissa bits.

#include <cstdint>

// Rounds half away from zero; values at and above 65520 become infinity, NaN stays NaN.
uint16_t FloatToHalf(float value);
// Exact.
float HalfToFloat(uint16_t half);
