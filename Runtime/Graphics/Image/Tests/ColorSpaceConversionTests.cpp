#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

TEST(TextureDecodeValues, ByUsageModeAndColourSpace)
{
    struct Case
    {
        int32_t mode;
        bool linear;
        Vector4f expected;
    };
    const Case cases[] = {
        {1, true, {4.5947938f, 1, 0, 0}}, {7, false, {2, 1, 0, 0}},
        {5, false, {5, 1, 0, 1}},         {2, true, {34.493244f, 2.2f, 0, 1}},
        {4, true, {2, 1, -1, 0}},         {4, false, {2, 1, -1, 0}},
        {3, true, {1, 1, 0, 0}},          {0, false, {1, 1, 0, 0}},
        {8, true, {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.linear);
        ExpectVector(GetTextureDecodeValues(c.mode, c.linear), c.expected);
    }
    EXPECT_FLOAT_EQ(4.5947938f, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(34.493244f, std::pow(5.0f, 2.2f));
}

TEST(TextureDecodeValues, WithIntensity)
{
    struct Case
    {
        int32_t mode;
        bool linear;
        int32_t colorSpace;
        float intensity;
        Vector4f expected;
    };
    const Case cases[] = {
        {2, true, 1, 1.0f, {34.493244f, 2.2f, 0, 1}},
        {2, true, 1, 0.5f, {34.493244f * GammaToLinearSpace(0.5f), 2.2f, 0, 1}},
        {5, false, 1, 0.5f, {5 * GammaToLinearSpace(0.5f), 1, 0, 1}},
        {5, false, 0, 0.5f, {2.5f, 1, 0, 1}},
        {0, false, 1, 0.5f, {GammaToLinearSpace(0.5f), 1, 0, 0}},
        {0, false, 0, 0.5f, {0.5f, 1, 0, 0}},
        {1, false, 0, 0.75f, {1.5f, 1, 0, 0}},
        {1, false, 1, 0.75f, {1.5f, 1, 0, 0}},
        {7, true, 0, 0.75f, {GammaToLinearSpace(1.5f), 1, 0, 0}},
        {4, true, 1, 3.0f, {2, 1, -1, 0}},
        {6, true, 1, 3.0f, {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.linear << " " << c.colorSpace << " " << c.intensity);
        ExpectVector(GetTextureDecodeValuesWithIntensity(c.mode, c.linear, c.colorSpace, c.intensity), c.expected);
    }
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.214f, 0.001f);
}

class ImageRowJobs : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem("Image Test Jobs", "Worker Thread", 3); }
    void TearDown() override { DestroyJobSystem(); }

    static void Record(const ImageSpan&, int32_t first, int32_t end)
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Ranges.emplace_back(first, end);
    }
    static std::vector<std::pair<int32_t, int32_t>> Split(int32_t rows)
    {
        s_Ranges.clear();
        Image image(2, rows, kTexFormatARGBFloat);
        RunImageRowJobs(image, Record);
        std::sort(s_Ranges.begin(), s_Ranges.end());
        return s_Ranges;
    }
    static inline std::mutex s_Mutex;
    static inline std::vector<std::pair<int32_t, int32_t>> s_Ranges;
};

TEST_F(ImageRowJobs, SplitRowsIntoAtMostSixtyFourJobs)
{
    struct Case
    {
        int32_t rows, jobs, firstRows, otherRows;
    };
    const Case cases[] = {{100, 64, 37, 1}, {640, 64, 10, 10}, {5, 5, 1, 1}, {1, 1, 1, 0}, {130, 64, 4, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        const auto ranges = Split(c.rows);
        ASSERT_EQ(int32_t(ranges.size()), c.jobs);
        EXPECT_EQ(ranges[0], std::make_pair(0, c.firstRows));
        for (size_t i = 1; i < ranges.size(); ++i)
        {
            EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
            EXPECT_EQ(ranges[i].second - ranges[i].first, c.otherRows);
        }
        EXPECT_EQ(ranges.back().second, c.rows);
    }
    EXPECT_TRUE(Split(0).empty());
}

TEST_F(ImageRowJobs, ConversionsTouchColourOnly)
{
    Image image(3, 70, kTexFormatARGBFloat);
    auto pixel = [&](int x, int y) { return reinterpret_cast<float*>(image.GetRowPtr(y) + x * 16); };
    const float values[] = {0.0f, 0.02f, 0.5f, 1.0f, 3.0f};
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                pixel(x, y)[c] = values[(x + y + c) % 5];
    std::vector<float> original(reinterpret_cast<float*>(image.GetData()),
                                reinterpret_cast<float*>(image.GetData()) + 3 * 70 * 4);

    ConvertImageGammaToLinear(image);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const float* before = &original[(y * 3 + x) * 4];
            EXPECT_EQ(pixel(x, y)[0], before[0]);
            for (int c = 1; c < 4; ++c)
                EXPECT_EQ(pixel(x, y)[c], GammaToLinearSpace(before[c]));
        }
    ConvertImageLinearToGamma(image);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(pixel(x, y)[c], original[(y * 3 + x) * 4 + c],
                            1e-4f * std::max(1.0f, original[(y * 3 + x) * 4 + c]));

    HalveAndClampImage(image);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ(pixel(x, y)[0], 0.0f);
            for (int c = 1; c < 4; ++c)
                EXPECT_FLOAT_EQ(pixel(x, y)[c], std::min(1.0f, 0.5f * original[(y * 3 + x) * 4 + c]));
        }

    // Other pixel sizes are refused rather than overrun.
    CoreLogCapture log;
    Image bytes(4, 4, kTexFormatRGBA32);
    std::memset(bytes.GetData(), 0x40, 64);
    ConvertImageGammaToLinear(bytes);
    EXPECT_EQ(bytes.GetData()[63], 0x40);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ImageRowJobs, RGBMStoresTheMultiplierInAlpha)
{
    Image image(3, 1, kTexFormatARGBFloat);
    const float input[3][4] = {{0.3f, 0, 0, 0}, {1.0f, 2.0f, 0.5f, 0.25f}, {0.0f, 0.2f, 0.2f, 0.2f}};
    std::memcpy(image.GetData(), input, sizeof(input));
    EncodeImageRGBM(image);
    const float* out = reinterpret_cast<const float*>(image.GetData());
    // Black: the floor gives M = 7/255 and colour 0.
    EXPECT_FLOAT_EQ(out[0], 7.0f / 255.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    // Decoding (gamma colour to linear, times (5 M)^2.2) gives the linear input back.
    for (int p = 1; p < 3; ++p)
    {
        const float* rgbm = out + p * 4;
        const float scale = std::pow(5.0f * rgbm[0], 2.2f);
        EXPECT_LE(rgbm[0], 1.0f);
        EXPECT_EQ(rgbm[0] * 255.0f, std::round(rgbm[0] * 255.0f));
        for (int c = 1; c < 4; ++c)
        {
            EXPECT_LE(rgbm[c], 1.0f);
            EXPECT_NEAR(GammaToLinearSpace(rgbm[c]) * scale, GammaToLinearSpace(input[p][c]),
                        0.002f * std::max(1.0f, GammaToLinearSpace(input[p][c])));
        }
    }
}
} // namespace
