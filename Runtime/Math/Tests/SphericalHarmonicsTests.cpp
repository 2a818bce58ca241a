#include "Runtime/Math/Lighting/SphericalHarmonicsL2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SphericalHarmonicsL2 Cleared()
{
    SphericalHarmonicsL2 sh;
    sh.Clear();
    return sh;
}

// The coefficient convention written out term by term.
float DirectValue(const float* c, const Vector3f& n)
{
    const float x = n.x, y = n.y, z = n.z;
    return c[0] + c[1] * y + c[2] * z + c[3] * x + c[4] * x * y + c[5] * y * z + c[6] * (3 * z * z - 1) + c[7] * x * z +
           c[8] * (x * x - y * y);
}
} // namespace

TEST(SphericalHarmonicsL2, DirectionalLightProjection)
{
    SphericalHarmonicsL2 sh = Cleared();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBA(1, 1, 1, 1));
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = sh.GetChannel(ch);
        EXPECT_NEAR(c[0], 2.956793f * 0.2820948f * 0.28209478f, 1e-6f);
        EXPECT_NEAR(c[2], 2.956793f * 0.48860252f * 0.32573497f, 1e-6f);
        EXPECT_NEAR(c[6], 2.956793f * 0.9461747f * 0.6666666f * 0.07884789f, 1e-6f);
        EXPECT_NEAR(c[0], 0.235f, 1e-3f);
        EXPECT_NEAR(c[2], 0.470f, 1e-3f);
        EXPECT_NEAR(c[6], 0.147f, 1e-3f);
        for (int k : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(c[k], 0.0f) << "channel " << ch << " coefficient " << k;
    }

    // Every linear and mixed term ends up positive for a positive direction, and channels scale apart.
    sh = Cleared();
    const Vector3f d = Normalize(Vector3f(1, 2, 3));
    sh.AddDirectionalLight(d, ColorRGBA(1, 0.5f, 0, 1));
    for (int k : {1, 2, 3, 4, 5, 7})
        EXPECT_GT(sh[k], 0.0f) << k;
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_FLOAT_EQ(sh[9 + k], sh[k] * 0.5f);
        EXPECT_EQ(sh[18 + k], 0.0f);
    }
    EXPECT_LT(sh[8], 0.0f); // x^2 - y^2 < 0 here
}

TEST(SphericalHarmonicsL2, EvaluateMatchesTheCoefficientConvention)
{
    SphericalHarmonicsL2 sh = Cleared();
    for (int ch = 0; ch < 3; ++ch)
        sh.GetChannel(ch)[6] = 1.0f;
    const Vector3f directions[2] = {{0, 0, 1}, {1, 0, 0}};
    ColorRGBA results[2];
    sh.Evaluate(directions, 2, results);
    EXPECT_EQ(results[0], ColorRGBA(2, 2, 2, 1));
    EXPECT_EQ(results[1], ColorRGBA(-1, -1, -1, 1));

    sh = Cleared();
    sh[0] = sh[9] = sh[18] = 1.0f;
    sh.Evaluate(directions, 2, results);
    EXPECT_EQ(results[1], ColorRGBA(1, 1, 1, 1));

    // Arbitrary coefficients against the term-by-term formula.
    for (int i = 0; i < 27; ++i)
        sh[i] = std::sin(0.7f * i + 0.2f);
    Vector3f many[5];
    for (int i = 0; i < 5; ++i)
        many[i] = Normalize(Vector3f(std::cos(1.3f * i), std::sin(2.1f * i + 1), 0.5f - 0.3f * i));
    ColorRGBA out[5];
    sh.Evaluate(many, 5, out);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(out[i].r, DirectValue(sh.GetChannel(0), many[i]), 1e-5f);
        EXPECT_NEAR(out[i].g, DirectValue(sh.GetChannel(1), many[i]), 1e-5f);
        EXPECT_NEAR(out[i].b, DirectValue(sh.GetChannel(2), many[i]), 1e-5f);
        EXPECT_EQ(out[i].a, 1.0f);
    }
}

TEST(SphericalHarmonicsL2, ShaderConstantsLayout)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh[i] = float(i);
    Vector4f v[7];
    sh.GetShaderConstants(v);
    EXPECT_EQ(v[0], Vector4f(3, 1, 2, 0 - 6));
    EXPECT_EQ(v[1], Vector4f(12, 10, 11, 9 - 15));
    EXPECT_EQ(v[5], Vector4f(22, 23, 3 * 24, 25));
    EXPECT_EQ(v[6], Vector4f(8, 17, 26, 1));
}

TEST(SphericalHarmonicsL2, Accumulation)
{
    SphericalHarmonicsL2 sh = Cleared();
    sh.AddAmbientLight(ColorRGBA(0.5f, 0.25f, 1, 1));
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh[i], i == 0 ? 0.5f : i == 9 ? 0.25f : i == 18 ? 1.0f : 0.0f) << i;

    SphericalHarmonicsL2 other;
    for (int i = 0; i < 27; ++i)
        other[i] = float(i);
    sh += other;
    sh.AddScaled(other, 0.5f);
    EXPECT_EQ(sh[9], 0.25f + 9 * 1.5f);
    EXPECT_EQ(sh[26], 26 * 1.5f);

    // L1 to L2 doubles the linear terms, L2 to L1 copies them: not inverses.
    SphericalHarmonicsL1 l1;
    for (int i = 0; i < 12; ++i)
        l1[i] = float(i + 1);
    sh.SetFrom(l1);
    const float greenExpected[9] = {5, 14, 16, 12, 0, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(sh[9 + k], greenExpected[k]) << k;
    EXPECT_EQ(sh[0], 1.0f);
    EXPECT_EQ(sh[3], 4.0f);
    EXPECT_EQ(sh[1], 6.0f);
    EXPECT_EQ(sh[2], 8.0f);
    sh.AddScaled(l1, 0.5f);
    EXPECT_EQ(sh[3], 6.0f);

    SphericalHarmonicsL1 back;
    back.SetFrom(sh);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[1], 6.0f);
    back.AddScaled(l1, 2.0f);
    EXPECT_EQ(back[0], 3.5f);
    back.Clear();
    EXPECT_EQ(back[11], 0.0f);
}
