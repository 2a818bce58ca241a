#include "Runtime/Math/SharedConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool SameState(const RandState& a, const RandState& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST(SharedConstants, ModuleGeneratorsStartFromTheSeedingRecurrenceOfSeedsZeroAndOne)
{
    EXPECT_TRUE(SameState(kDefaultTexturesRandState, Rand(0).GetState()));
    EXPECT_TRUE(SameState(kVehiclesRandState, Rand(1).GetState()));
}

TEST(SharedConstants, NoiseGradientsAreUnitVectorsInTheirOrder)
{
    const Vector2f axes[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(kNoiseGradients2D[i] == axes[i]) << i;
    const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f g = kNoiseGradients2D[4 + i];
        EXPECT_NEAR(Magnitude(g), 1.0f, 1e-6f) << i;
        EXPECT_EQ(std::signbit(g.x), signs[i][0] < 0) << i;
        EXPECT_EQ(std::signbit(g.y), signs[i][1] < 0) << i;
        EXPECT_EQ(std::fabs(g.x), std::fabs(g.y)) << i;
    }
    // The last four of the 3D set repeat four of the twelve edge directions, as improved noise pads them.
    EXPECT_TRUE(kNoiseGradients3D[12] == kNoiseGradients3D[0]);
    EXPECT_TRUE(kNoiseGradients3D[13] == kNoiseGradients3D[1]);
    EXPECT_TRUE(kNoiseGradients3D[14] == kNoiseGradients3D[9]);
    EXPECT_TRUE(kNoiseGradients3D[15] == kNoiseGradients3D[11]);
}

TEST(SharedConstants, SplashBackgroundIsTheDarkGreyOfItsBytes)
{
    const ColorRGBA32 bytes(kSplashBackgroundColor);
    EXPECT_EQ(bytes.r, 35);
    EXPECT_EQ(bytes.g, 31);
    EXPECT_EQ(bytes.b, 32);
    EXPECT_EQ(bytes.a, 255);
}
