#include "Runtime/Math/Random/QuadRandom.h"
#include "Runtime/Math/Random/Rand.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

namespace
{
// What a static initialiser of another file sees when it draws from the global generator: such code may
// run before the generator's own file is initialised.
struct EarlyGlobalDraw
{
    uint32_t timeBefore, timeAfter;
    RandState seeded;
    uint32_t value;
};

EarlyGlobalDraw DrawBeforeMain()
{
    EarlyGlobalDraw early;
    early.timeBefore = static_cast<uint32_t>(std::time(nullptr));
    early.seeded = GetGlobalRandom().GetState();
    early.timeAfter = static_cast<uint32_t>(std::time(nullptr));
    early.value = GetGlobalRandom().Get();
    return early;
}

const EarlyGlobalDraw g_EarlyGlobalDraw = DrawBeforeMain();

void ExpectState(const Rand& r, RandState expected)
{
    const RandState s = r.GetState();
    EXPECT_EQ(s.x, expected.x);
    EXPECT_EQ(s.y, expected.y);
    EXPECT_EQ(s.z, expected.z);
    EXPECT_EQ(s.w, expected.w);
}

// A generator whose next draw is the given value: xorshift128 only needs the right x, y and w.
Rand WithNextDraw(uint32_t value)
{
    Rand r;
    r.SetState({0, 0, 0, 0});
    // With x = 0, the next w is w ^ (w >> 19); pick w so that this equals value.
    uint32_t w = value;
    for (int i = 0; i < 2; ++i)
        w = value ^ (w >> 19);
    r.SetState({0, 0, 0, w});
    EXPECT_EQ(Rand(r).Get(), value);
    return r;
}
} // namespace

TEST(Rand, Seeding)
{
    Rand r;
    r.SetSeed(0);
    ExpectState(r, {0, 1, 1812433254u, 1900727103u});
    r.SetSeed(1);
    ExpectState(r, {1, 1812433254u, 1900727103u, 3690981084u});
    EXPECT_EQ(r.GetSeed(), 1u);
    r.Get();
    EXPECT_EQ(r.GetSeed(), 1812433254u);
}

TEST(Rand, XorShiftSequence)
{
    Rand r(1);
    // Steps worked out by hand from the state above.
    const uint32_t t = 1u ^ (1u << 11);
    const uint32_t w = 3690981084u;
    const uint32_t expected = w ^ (w >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(r.Get(), expected);
    ExpectState(r, {1812433254u, 1900727103u, 3690981084u, expected});

    Rand a(12345), b(12345);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Get(), b.Get());
    RandState saved = a.GetState();
    const uint32_t next = a.Get();
    b.SetState(saved);
    EXPECT_EQ(b.Get(), next);
}

TEST(Rand, FloatMapping)
{
    EXPECT_EQ(Rand::ToFloat(0), 0.0f);
    EXPECT_EQ(Rand::ToFloat(0x7FFFFF), 1.0f);
    EXPECT_EQ(Rand::ToFloat(0xFF800000u), 0.0f); // only the low 23 bits count
    EXPECT_EQ(Rand::ToFloat(1), 1.192093e-7f);

    Rand zero = WithNextDraw(0);
    EXPECT_EQ(zero.Range(2.0f, 5.0f), 5.0f);
    Rand largest = WithNextDraw(0x7FFFFF);
    EXPECT_EQ(largest.Range(2.0f, 5.0f), 2.0f);

    Rand r(7);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = r.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(Rand, IntegerRange)
{
    Rand r(3);
    const RandState before = r.GetState();
    EXPECT_EQ(r.Range(5, 5), 5);
    ExpectState(r, before); // equal ends draw nothing

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(r.Range(0, 1), 0);
        const int32_t v = r.Range(3, -2);
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 3);
        sawLow |= v == -1;
        sawHigh |= v == 3;
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // Draws as given: a + (u mod (b - a)) and a - (u mod (a - b)).
    Rand draw = WithNextDraw(1000);
    EXPECT_EQ(draw.Range(10, 17), 10 + 1000 % 7);
    draw = WithNextDraw(1000);
    EXPECT_EQ(draw.Range(10, 3), 10 - 1000 % 7);

    // The full int32 span: the difference does not fit an int32 but does fit the unsigned modulo.
    draw = WithNextDraw(0xFFFFFFFFu);
    EXPECT_EQ(draw.Range(INT32_MIN, INT32_MAX), INT32_MIN);
    draw = WithNextDraw(0xFFFFFFFEu);
    EXPECT_EQ(draw.Range(INT32_MIN, INT32_MAX), INT32_MAX - 1);
    draw = WithNextDraw(0xFFFFFFFEu);
    EXPECT_EQ(draw.Range(INT32_MAX, INT32_MIN), INT32_MIN + 1);
}

TEST(Rand, GlobalGeneratorIsOneInstance)
{
    EXPECT_EQ(&GetGlobalRandom(), &GetGlobalRandom());
    Rand& global = GetGlobalRandom();
    const RandState saved = global.GetState();
    global.SetSeed(42);
    EXPECT_EQ(GetGlobalRandom().Get(), Rand(42).Get());
    global.SetState(saved);
}

TEST(Rand, GlobalGeneratorIsSeededForItsFirstUserEvenBeforeMain)
{
    const EarlyGlobalDraw& early = g_EarlyGlobalDraw;
    EXPECT_GE(early.seeded.x, early.timeBefore);
    EXPECT_LE(early.seeded.x, early.timeAfter);
    EXPECT_EQ(early.seeded.y, Rand::NextSeedWord(early.seeded.x));
    EXPECT_EQ(early.seeded.z, Rand::NextSeedWord(early.seeded.y));
    EXPECT_EQ(early.seeded.w, Rand::NextSeedWord(early.seeded.z));
    Rand expected;
    expected.SetState(early.seeded);
    EXPECT_EQ(early.value, expected.Get());
}

TEST(QuadRandom, LanesMatchSingleGenerators)
{
    const uint32_t seed = 1234;
    QuadRandom quad(seed);
    Rand lanes[4] = {Rand(seed), Rand(seed + 367), Rand(seed + 734), Rand(seed + 1101)};
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(quad.GetWord(0, lane), seed + 367u * lane);
    for (int step = 0; step < 50; ++step)
    {
        uint32_t values[4];
        float floats[4];
        if (step % 2 == 0)
        {
            quad.Get(values);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(values[lane], lanes[lane].Get()) << step;
        }
        else
        {
            quad.GetFloat(floats);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(floats[lane], lanes[lane].GetFloat()) << step;
        }
    }
}
