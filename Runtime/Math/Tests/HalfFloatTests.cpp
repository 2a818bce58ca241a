#include "Runtime/Math/HalfFloat.h"

#include "Runtime/Math/MathUtility.h"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
__attribute__((target("f16c"))) float HalfToFloatF16C(uint16_t h)
{
    return _mm_cvtss_f32(_mm_cvtph_ps(_mm_cvtsi32_si128(h)));
}

// Exact value of a half from its fields.
float HalfToFloatLdexp(uint16_t h)
{
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 31)
        return mantissa ? std::numeric_limits<float>::quiet_NaN() : sign * INFINITY;
    if (exponent == 0)
        return sign * static_cast<float>(std::ldexp(double(mantissa), -24));
    return sign * static_cast<float>(std::ldexp(double(mantissa + 1024), exponent - 25));
}

// Round half away from zero on the exact value, worked out in double.
uint16_t FloatToHalfReference(float f)
{
    const uint16_t sign = std::signbit(f) ? 0x8000 : 0;
    const double a = std::fabs(double(f));
    if (std::isnan(f))
        return sign | 0x7E00;
    if (a >= 65520.0)
        return sign | 0x7C00;
    if (a < std::ldexp(1.0, -14))
        return sign | static_cast<uint16_t>(std::floor(std::ldexp(a, 24) + 0.5));
    int e;
    std::frexp(a, &e); // a = m * 2^e, m in [0.5, 1)
    const int unbiased = e - 1;
    const double steps = std::floor(std::ldexp(a, 10 - unbiased) + 0.5); // 1024..2048
    return sign | static_cast<uint16_t>(((unbiased + 15) << 10) + int(steps) - 1024);
}
} // namespace

TEST(HalfFloat, FloatToHalfEdgeValues)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {1e10f, 0x7C00},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -24), 0x0001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(HalfFloat, NaNStaysNaN)
{
    // A NaN whose payload lies only in bits the half cannot hold must still come out as NaN.
    for (uint32_t bits : {0x7FC00000u, 0x7F800001u, 0xFF800400u, 0x7FFFFFFFu})
    {
        const uint16_t h = FloatToHalf(BitsAsFloat(bits));
        EXPECT_EQ(h & 0x7C00, 0x7C00) << std::hex << bits;
        EXPECT_NE(h & 0x03FF, 0) << std::hex << bits;
        EXPECT_EQ(h & 0x8000, (bits >> 16) & 0x8000);
    }
}

TEST(HalfFloat, FloatToHalfMatchesExactRoundingAcrossAllExponents)
{
    // A prime stride visits every exponent and many mantissas, including the halfway points.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65521)
    {
        const float f = BitsAsFloat(static_cast<uint32_t>(bits));
        if (std::isnan(f))
            continue;
        ASSERT_EQ(FloatToHalf(f), FloatToHalfReference(f)) << std::hex << bits;
    }
    // Exact halfway points between neighbouring halves round away from zero.
    EXPECT_EQ(FloatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C01);
    EXPECT_EQ(FloatToHalf(-(1.0f + 3 * std::ldexp(1.0f, -11))), 0xBC02);
}

TEST(HalfFloat, HalfToFloatEdgeValues)
{
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    const float negativeZero = HalfToFloat(0x8000);
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
    EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(HalfFloat, EveryHalfConvertsExactlyAndRoundTrips)
{
    const bool haveF16C = __builtin_cpu_supports("f16c");
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const float expected = haveF16C ? HalfToFloatF16C(half) : HalfToFloatLdexp(half);
        const float actual = HalfToFloat(half);
        if (std::isnan(expected))
        {
            ASSERT_TRUE(std::isnan(actual)) << std::hex << h;
            continue;
        }
        ASSERT_EQ(FloatAsBits(actual), FloatAsBits(expected)) << std::hex << h;
        ASSERT_EQ(FloatToHalf(actual), half) << std::hex << h;
    }
}
