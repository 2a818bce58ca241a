// The build target the player's formats and algorithms assume: 32-bit pointers, lock-free 64-bit
// atomics (the tagged lock-free heads need them) and SSE2 single-precision floats.

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <cstring>

TEST(PlatformTarget, PointersAre32Bit)
{
    EXPECT_EQ(sizeof(void*), 4u);
    EXPECT_EQ(sizeof(size_t), 4u);
    EXPECT_EQ(sizeof(long), 4u);
}

TEST(PlatformTarget, SixtyFourBitAtomicsAreLockFree)
{
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
    std::atomic<uint64_t> value{0x0123456789ABCDEFull};
    EXPECT_TRUE(value.is_lock_free());
    uint64_t expected = 0x0123456789ABCDEFull;
    EXPECT_TRUE(value.compare_exchange_strong(expected, 0xFEDCBA9876543210ull));
    EXPECT_EQ(value.load(), 0xFEDCBA9876543210ull);
}

TEST(PlatformTarget, FilesUse64BitOffsets)
{
    EXPECT_EQ(sizeof(off_t), 8u);
}

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
} // namespace

TEST(PlatformTarget, FloatsEvaluateInSinglePrecision)
{
    // x87 would keep the intermediate in 80 bits; SSE2 rounds each step to float.
    EXPECT_EQ(FLT_EVAL_METHOD, 0);
    volatile float a = 16777216.0f; // 2^24: adding 1 is lost in single precision
    volatile float b = 1.0f;
    float sum = (a + b) - a;
    EXPECT_EQ(Bits(sum), Bits(0.0f));

    // No fused multiply-add: x*y - x*y is exactly 0 with separate roundings.
    volatile float x = 1.1f, y = 3.3f;
    float product = x * y;
    EXPECT_EQ(Bits(x * y - product), Bits(0.0f));
}
