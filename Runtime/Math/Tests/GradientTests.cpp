#include "Runtime/Math/Color/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ColorRGBA kRed(1, 0, 0, 1);
const ColorRGBA kBlue(0, 0, 1, 1);
const ColorRGBA kWhite(1, 1, 1, 1);

void ExpectColor(const ColorRGBA& actual, const ColorRGBA& expected)
{
    EXPECT_TRUE(CompareApproximately(actual, expected, 1e-5f))
        << actual.r << " " << actual.g << " " << actual.b << " " << actual.a;
}
} // namespace

TEST(Gradient, StoredTimes)
{
    struct Case
    {
        float time;
        uint16_t stored;
    };
    for (Case c : {Case{0.5f, 32768}, Case{1.0f / 65535.0f, 1}, Case{-3.0f, 0}, Case{7.0f, 65535}, Case{NAN, 0},
                   Case{INFINITY, 65535}})
        EXPECT_EQ(GradientTimeFromFloat(c.time), c.stored) << c.time;
}

TEST(Gradient, NewGradientIsWhite)
{
    Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.colorTimes[1], 65535);
    EXPECT_EQ(gradient.keys[2], ColorRGBA(0, 0, 0, 0));
    ExpectColor(gradient.Evaluate(0.3f), kWhite);
}

TEST(Gradient, SettingKeys)
{
    Gradient gradient;
    GradientColorKey red = {kRed, 0.3f};
    gradient.SetColorKeys(&red, 1);
    ASSERT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.colorTimes[0], 0);
    EXPECT_EQ(gradient.colorTimes[1], 65535);
    EXPECT_EQ(gradient.keys[1].r, 1.0f);
    EXPECT_EQ(gradient.keys[1].g, 0.0f);

    // Ten keys in falling time order: the first eight are kept and sorted.
    GradientColorKey ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = {ColorRGBA(i / 10.0f, 0, 0, 1), 1.0f - i / 10.0f};
    gradient.SetColorKeys(ten, 10);
    ASSERT_EQ(gradient.m_NumColorKeys, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(gradient.keys[i].r, (7 - i) / 10.0f) << i;
        EXPECT_EQ(gradient.colorTimes[i], GradientTimeFromFloat(1.0f - (7 - i) / 10.0f));
    }

    // Equal stored times keep their order; alpha keys sort apart from the colours.
    GradientColorKey same[3] = {{kRed, 0.5f}, {kBlue, 0.5f}, {kWhite, 0.1f}};
    GradientAlphaKey alphas[2] = {{0.25f, 0.9f}, {0.75f, 0.2f}};
    gradient.SetKeys(same, 3, alphas, 2);
    EXPECT_EQ(gradient.keys[0].r, 1.0f);
    EXPECT_EQ(gradient.keys[0].g, 1.0f);
    EXPECT_EQ(gradient.keys[1].b, 0.0f);
    EXPECT_EQ(gradient.keys[2].b, 1.0f);
    EXPECT_EQ(gradient.keys[0].a, 0.75f);
    EXPECT_EQ(gradient.keys[1].a, 0.25f);
    EXPECT_NEAR(gradient.GetAlphaKey(1).time, 0.9f, 1e-5f);
    EXPECT_NEAR(gradient.GetColorKey(2).time, 0.5f, 1e-4f);

    // No keys: the old key 0 becomes both.
    gradient.SetAlphaKeys(alphas, 0);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.keys[1].a, 0.75f);
}

TEST(Gradient, BlendAndFixedEvaluation)
{
    Gradient blend;
    GradientColorKey blackToWhite[2] = {{ColorRGBA(0, 0, 0, 1), 0.0f}, {kWhite, 1.0f}};
    blend.SetColorKeys(blackToWhite, 2);
    ExpectColor(blend.Evaluate(0.25f), ColorRGBA(0.25f, 0.25f, 0.25f, 1));
    ExpectColor(blend.Evaluate(-1.0f), ColorRGBA(0, 0, 0, 1));
    ExpectColor(blend.Evaluate(2.0f), kWhite);

    Gradient fixed;
    GradientColorKey keys[2] = {{kRed, 0.2f}, {kBlue, 0.6f}};
    fixed.SetColorKeys(keys, 2);
    fixed.m_Mode = kGradientModeFixed;
    ExpectColor(fixed.Evaluate(0.1f), kRed);
    ExpectColor(fixed.Evaluate(0.2f), kRed);
    ExpectColor(fixed.Evaluate(0.3f), kBlue);
    ExpectColor(fixed.Evaluate(0.6f), kBlue);
    ExpectColor(fixed.Evaluate(0.9f), kBlue);
    // Any non-zero mode is Fixed.
    fixed.m_Mode = 5;
    ExpectColor(fixed.Evaluate(0.3f), kBlue);
}

TEST(Gradient, ConstantColorEvaluatesToItsKey)
{
    Gradient gradient;
    gradient.SetConstantColor(ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(gradient.m_NumColorKeys, 1);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 1);
    ExpectColor(gradient.Evaluate(0.7f), ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f));
    PackedGradient packed;
    gradient.BuildPacked(packed);
    EXPECT_EQ(packed.colors[0], ColorRGBA32(51, 102, 153, 128));

    // Count 0 is still white.
    gradient.m_NumColorKeys = 0;
    gradient.m_NumAlphaKeys = 0;
    ExpectColor(gradient.Evaluate(0.7f), kWhite);
}

TEST(Gradient, CountsAboveEightAreClamped)
{
    Gradient gradient;
    gradient.m_NumColorKeys = 200;
    gradient.m_NumAlphaKeys = 9;
    // Evaluation uses eight keys at most whatever the count says.
    gradient.Evaluate(0.5f);
    PackedGradient packed;
    gradient.BuildPacked(packed);
    EXPECT_LE(packed.nodeCount, PackedGradient::kMaxNodes);
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 8);

    // Read counts of 0 and 1 become two keys.
    gradient.m_NumColorKeys = 0;
    gradient.m_NumAlphaKeys = 1;
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.alphaTimes[1], 65535);
}

TEST(Gradient, PackedDefault)
{
    Gradient gradient;
    PackedGradient packed;
    gradient.BuildPacked(packed);
    EXPECT_EQ(packed.nodeCount, 3);
    EXPECT_EQ(packed.times[0], 0.0f);
    EXPECT_EQ(packed.times[1], 1.0f);
    EXPECT_EQ(packed.times[2], 1.0f);
    EXPECT_EQ(packed.times[3], 1.0f);
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(packed.colors[m], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(packed.inverseIntervals[1], 1.0f);
}

TEST(Gradient, PackedNodes)
{
    // Eight colour and eight alpha keys at sixteen distinct times below 1: the last becomes 1.
    Gradient full;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBA(i / 8.0f, 0, 0, 1), i / 20.0f};
        alphas[i] = {1.0f - i / 8.0f, 0.41f + i / 20.0f};
    }
    full.SetKeys(colors, 8, alphas, 8);
    PackedGradient packed;
    full.BuildPacked(packed);
    EXPECT_EQ(packed.nodeCount, 16);
    EXPECT_EQ(packed.times[15], 1.0f);
    for (int m = 1; m < 16; ++m)
    {
        EXPECT_LT(packed.times[m - 1], packed.times[m]);
        EXPECT_FLOAT_EQ(packed.inverseIntervals[m], 1.0f / (packed.times[m] - packed.times[m - 1]));
    }
    // Node colours are the evaluated gradient in bytes.
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(packed.colors[m], ColorRGBA32(full.Evaluate(packed.times[m]))) << m;

    // One stored value as colour and alpha time: one node at 32768, two at 257 (a product and a
    // quotient that differ in the last place).
    struct Case
    {
        uint16_t stored;
        int nodes;
    };
    for (Case c : {Case{32768, 3}, Case{257, 4}})
    {
        Gradient gradient;
        gradient.colorTimes[1] = c.stored;
        gradient.alphaTimes[1] = c.stored;
        gradient.colorTimes[0] = gradient.alphaTimes[0] = 0;
        gradient.BuildPacked(packed);
        EXPECT_EQ(packed.nodeCount, c.nodes) << c.stored;
    }

    // Fixed mode moves every node one unit earlier.
    Gradient fixed;
    fixed.m_Mode = kGradientModeFixed;
    fixed.BuildPacked(packed);
    EXPECT_EQ(packed.times[0], -1.0f / 65535.0f);
    EXPECT_EQ(packed.times[1], 1.0f - 1.0f / 65535.0f);
    EXPECT_EQ(packed.times[2], 1.0f);
}

TEST(Gradient, SwapKeys)
{
    Gradient gradient;
    gradient.keys[0] = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    gradient.keys[1] = ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f);
    gradient.SwapColorKeys(0, 1);
    ExpectColor(gradient.keys[0], ColorRGBA(0.5f, 0.6f, 0.7f, 0.4f));
    EXPECT_EQ(gradient.colorTimes[0], 65535);
    gradient.SwapAlphaKeys(0, 1);
    EXPECT_EQ(gradient.keys[0].a, 0.8f);
    EXPECT_EQ(gradient.alphaTimes[0], 65535);
}
