#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Math/Color/HtmlColor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorUtility, ActiveColorSpaceComesFromTheSettingsReader)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    SetActiveColorSpaceReader(
        [](int32_t& colorSpace)
        {
            colorSpace = kLinearColorSpace;
            return true;
        });
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // A reader whose settings are gone answers like no reader at all.
    SetActiveColorSpaceReader([](int32_t&) { return false; });
    EXPECT_EQ(GetActiveColorSpace(), -1);
    SetActiveColorSpaceReader(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST(ColorUtility, SrgbTransferCurves)
{
    struct Case
    {
        float in, out;
    };
    // The boundary belongs to the linear segment.
    EXPECT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(GammaToLinearSpace(0.04045f), 0.0031308f, 1e-8f);
    for (Case c : {Case{1.0f, 1.0f}, Case{2.0f, std::pow(2.0f, 2.2f)}, Case{0.0f, 0.0f}, Case{0.5f, 0.21404114f}})
        EXPECT_FLOAT_EQ(GammaToLinearSpace(c.in), c.out) << c.in;
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);

    for (Case c : {Case{-1.0f, 0.0f}, Case{1.0f, 1.0f}, Case{4.0f, std::pow(4.0f, 0.45454547f)},
                   Case{0.0031308f, 0.04044994f}, Case{0.21404114f, 0.5f}})
        EXPECT_FLOAT_EQ(LinearToGammaSpace(c.in), c.out) << c.in;
    EXPECT_EQ(LinearToGammaSpace(1.0f), 1.0f);
}

TEST(ColorUtility, ColorTemperature)
{
    auto expectEqual = [](const ColorRGBA& a, const ColorRGBA& b)
    {
        EXPECT_TRUE(CompareApproximately(a, b, 1e-6f))
            << a.r << " " << a.g << " " << a.b << " / " << b.r << " " << b.g << " " << b.b;
    };
    expectEqual(ColorTemperatureToRGB(500.0f), ColorTemperatureToRGB(1000.0f));
    expectEqual(ColorTemperatureToRGB(50000.0f), ColorTemperatureToRGB(40000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(50000.0f), ColorRGBA(0.32911316f, 0.50275207f, 1.0f, 1.0f));

    // 6570 K takes the fitted red and green of the upper branch and still the fitted blue.
    const float t = 6.57f;
    ColorRGBA at6570 = ColorTemperatureToRGB(6570.0f);
    EXPECT_EQ(at6570.r, 1.0f); // the fit is just above 1 there
    EXPECT_FLOAT_EQ(at6570.g, (734.616f * t + 1370.38f + 0.689955f * t * t) / (1699.87f * t - 4625.69f));
    EXPECT_FLOAT_EQ(at6570.b, (348.963f - 523.53f * t + 183.62f * t * t) / (2848.82f - 214.52f * t + 78.8614f * t * t));
    EXPECT_LT(at6570.b, 1.0f);
    EXPECT_LT(ColorTemperatureToRGB(10000.0f).r, 0.9f);
    EXPECT_EQ(ColorTemperatureToRGB(6600.0f).b, 1.0f);
    // Warm light: full red, little blue.
    ColorRGBA candle = ColorTemperatureToRGB(2000.0f);
    EXPECT_EQ(candle.r, 1.0f);
    EXPECT_LT(candle.b, candle.g);
    EXPECT_EQ(candle.a, 1.0f);
}

TEST(ColorUtility, EncodeRGBM)
{
    EXPECT_EQ(EncodeRGBM(ColorRGBA(0, 0, 0, 1), 8), ColorRGBA32(0, 0, 0, 6));
    // 4 / 8 = 0.5 of the range: the multiplier rounds up to 128/255, so red lands just below full scale.
    EXPECT_EQ(EncodeRGBM(ColorRGBA(4, 2, 0, 1), 8), ColorRGBA32(254, 127, 0, 128));
    // Beyond the range the multiplier saturates and so do the channels.
    EXPECT_EQ(EncodeRGBM(ColorRGBA(20, 0, 0, 1), 8), ColorRGBA32(255, 0, 0, 255));
    // A range of 0 divides by zero: the NaN channels become 0 bytes instead of undefined conversions.
    EXPECT_EQ(EncodeRGBM(ColorRGBA(0, 0, 0, 1), 0), ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(EncodeRGBM(ColorRGBA(1, 0, 0, 1), 0), ColorRGBA32(0, 0, 0, 255));
}

TEST(HtmlColor, ParsesNamesAndHexadecimalForms)
{
    struct Case
    {
        const char* text;
        ColorRGBA32 color;
    };
    const Case cases[] = {
        {"RED", {255, 0, 0, 255}},           {"Red", {255, 0, 0, 255}},         {"red", {255, 0, 0, 255}},
        {"LightBlue", {173, 216, 230, 255}}, {"grey", {128, 128, 128, 255}},    {"magenta", {255, 0, 255, 255}},
        {"#FF000080", {255, 0, 0, 128}},     {"#ff0000", {255, 0, 0, 255}},     {"#f00", {255, 0, 0, 255}},
        {"#f008", {255, 0, 0, 136}},         {"#a1f", {0xaa, 0x11, 0xff, 255}}, {"#12aB5f", {0x12, 0xab, 0x5f, 255}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_TRUE(ParseHtmlColor(EngineString(c.text), color)) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
}

TEST(HtmlColor, RejectedTextsLeaveOpaqueWhite)
{
    for (const char* text :
         {"gray", "#12345", "#1234567890", "#12G456", "#", "", "#12", "#1234567", "reddish", "#ff 000"})
    {
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_FALSE(ParseHtmlColor(EngineString(text), color)) << text;
        EXPECT_EQ(color, ColorRGBA32(255, 255, 255, 255)) << text;
    }
}

TEST(HtmlColor, EightBitHelpers)
{
    // Channel 1 (green) of 0x00FF8040 scaled by 255 / 510 is 0x40, and 0x80 saturates at 255 for 1020.
    EXPECT_EQ(ScaleColorChannel(0x00FF8040u, 255, 0x0000FF00u, 8), 0x4000u);
    EXPECT_EQ(ScaleColorChannel(0x00FF8040u, 1020, 0x0000FF00u, 8), 0xFF00u);
    EXPECT_EQ(ScaleColorChannel(0x00FF8040u, 510, 0x000000FFu, 0), 0x40u);

    ColorRGBA lit = ColorFromRGBA32WithIntensity(ColorRGBA32(255, 128, 0, 255), 255);
    EXPECT_FLOAT_EQ(lit.r, 255.0f);
    EXPECT_FLOAT_EQ(lit.g, 128.0f);
    EXPECT_EQ(lit.a, 1.0f);
    EXPECT_FLOAT_EQ(ColorFromRGBA32WithIntensity(ColorRGBA32(100, 0, 0, 51), 5).r, 100.0f * (5 * 51) / 65025.0f);
}
