#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/BoundsMinMax.h"
#include "Runtime/Math/Geometry/Plane.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Math/Lighting/SphericalHarmonicsL2.h"
#include "Runtime/Math/Matrix/Matrix3x3f.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Math/Vector/Vector4f.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

// Arrays of these are copied, uploaded and read from files in bulk.
static_assert(std::is_trivially_copyable_v<Vector2f> && std::is_trivially_copyable_v<Vector3f> &&
              std::is_trivially_copyable_v<Vector4f> && std::is_trivially_copyable_v<Quaternionf> &&
              std::is_trivially_copyable_v<Matrix3x3f> && std::is_trivially_copyable_v<Matrix4x4f> &&
              std::is_trivially_copyable_v<AABB> && std::is_trivially_copyable_v<BoundsMinMax> &&
              std::is_trivially_copyable_v<Rectf> && std::is_trivially_copyable_v<Plane> &&
              std::is_trivially_copyable_v<ColorRGBA> && std::is_trivially_copyable_v<ColorRGBA32> &&
              std::is_trivially_copyable_v<SphericalHarmonicsL2> && std::is_trivially_copyable_v<SphericalHarmonicsL1>);
static_assert(offsetof(AABB, m_Extent) == 12 && offsetof(Plane, distance) == 12);

TEST(Vector3f, NormalizeRobust)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
        float inverseLength;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{1e-6f, 0, 0}, {0, 1, 0}, 0.0f},
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 0.2f},
        {{0, -5, 0}, {0, -1, 0}, 0.2f},
        // Components this large or small would overflow or lose the length in a plain normalise.
        {{3e30f, -4e30f, 0}, {0.6f, -0.8f, 0}, 2e-31f},
        {{2e-5f, 0, 1e-6f}, {1, 0, 0}, 5e4f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        const Vector3f n = NormalizeRobust(c.input, inverseLength);
        EXPECT_NEAR(n.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(n.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(n.z, c.expected.z, 1e-6f);
        EXPECT_FLOAT_EQ(inverseLength, c.inverseLength);
    }
}

TEST(Vector3f, NormalizeSafeFallsBackAtTheThreshold)
{
    EXPECT_EQ(NormalizeSafe(Vector3f(1e-5f, 0, 0), Vector3f::xAxis), Vector3f::xAxis);
    EXPECT_EQ(NormalizeSafe(Vector3f(0, 0, 0)), Vector3f::zero);
    const Vector3f n = NormalizeSafe(Vector3f(0, 2e-5f, 0), Vector3f::xAxis);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
}

TEST(Vector4f, CompareApproximatelyIsInclusive)
{
    const Vector4f a(1, 2, 3, 4);
    EXPECT_TRUE(CompareApproximately(a, a, 0.0f));
    EXPECT_FALSE(CompareApproximately(a, Vector4f(1, 2, 3, std::nextafter(4.0f, 5.0f)), 0.0f));
    EXPECT_TRUE(CompareApproximately(a, Vector4f(1.5f, 2, 3, 4), 0.5f));
    EXPECT_FALSE(CompareApproximately(Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 1e-6f, 1), 0.0f));
}

TEST(Constants, HoldTheirValues)
{
    EXPECT_EQ(Vector3f::infinity.x, INFINITY);
    EXPECT_EQ(BoundsMinMax::empty.m_Min, Vector3f::infinity);
    EXPECT_EQ(BoundsMinMax::empty.m_Max, -Vector3f::infinity);
    BoundsMinMax box = BoundsMinMax::empty;
    box.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(box.m_Min, Vector3f(1, 2, 3));
    EXPECT_EQ(box.m_Max, Vector3f(1, 2, 3));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Matrix4x4f::identity.Get(r, c), r == c ? 1.0f : 0.0f);
}

TEST(ColorRGBA32, FloatToByte)
{
    struct Case
    {
        float channel;
        uint8_t byte;
    };
    const Case cases[] = {{0.999f, 255},
                          {0.998f, 254},
                          {0.5f, 128},
                          {-1.0f, 0},
                          {2.0f, 255},
                          {0.0f, 0},
                          {std::numeric_limits<float>::infinity(), 255},
                          {-std::numeric_limits<float>::infinity(), 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {-std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        const ColorRGBA32 color(ColorRGBA(c.channel, 0, 0, c.channel));
        EXPECT_EQ(color.r, c.byte) << c.channel;
        EXPECT_EQ(color.a, c.byte) << c.channel;
    }
}

TEST(ColorRGBA32, WordAndFloatForms)
{
    const ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.AsUInt32(), 0x44332211u);
    EXPECT_EQ(ColorRGBA32::FromUInt32(0x44332211u), c);
    const ColorRGBA f(ColorRGBA32(255, 0, 51, 255));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    // Every byte survives the trip through float.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(ColorRGBA32(ColorRGBA(ColorRGBA32(uint8_t(v), 0, 0, 0))).r, v);
}
