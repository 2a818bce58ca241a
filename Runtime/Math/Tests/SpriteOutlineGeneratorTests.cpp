#include <gtest/gtest.h>

#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"
#include "Runtime/Math/Tests/OutlineTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>

namespace
{
// The sprite module's settings: outline offset 1, mode 1.
void GenerateSprite(SpriteOutlineGenerator& generator, const OutlineTestImage& image, float detail, bool holes,
                    int32_t dilation = 0, uint8_t tolerance = 0)
{
    generator.Generate(image.Pixels(), image.width, image.height, detail, tolerance, holes, dilation, 1.0f, 1);
}

bool ContainsPoint(const OutlineVertexArray& v, float x, float y)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    return inside;
}

void ExpectWholeNumbers(const SpriteOutlineGenerator& generator)
{
    for (const OutlinePath& path : generator.GetPaths())
        for (const OutlineVertex& v : path.vertices)
        {
            EXPECT_EQ(v.x, std::floor(v.x));
            EXPECT_EQ(v.y, std::floor(v.y));
        }
}
} // namespace

TEST(SpriteOutlineGenerator, FilledSquareGivesOneCounterClockwiseIslandPushedOut)
{
    OutlineTestImage image(16, 16);
    image.Fill(4, 4, 12, 12);
    SpriteOutlineGenerator generator;
    GenerateSprite(generator, image, 0.0f, false);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    const OutlinePath& path = generator.GetPaths()[0];
    EXPECT_EQ(path.kind, kOutlineIsland);
    EXPECT_EQ(path.area, 64.0f);
    EXPECT_EQ(path.width, 16);
    EXPECT_EQ(path.height, 16);
    // The 8 x 8 block, one pixel wider on every side.
    ASSERT_EQ(path.vertices.size(), 4u);
    EXPECT_EQ(SignedArea2(path.vertices), 2.0 * 100.0);
    for (const OutlineVertex& v : path.vertices)
    {
        EXPECT_TRUE(v.x == 3.0f || v.x == 13.0f) << v.x;
        EXPECT_TRUE(v.y == 3.0f || v.y == 13.0f) << v.y;
    }
    // The bounds are those recorded before rounding: the corners moved one unit along their diagonal
    // normals.
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    const float d = std::sqrt(0.5f);
    EXPECT_NEAR(bounds.x, 4.0f - d, 1e-5f);
    EXPECT_NEAR(bounds.y, 4.0f - d, 1e-5f);
    EXPECT_NEAR(bounds.width, 8.0f + 2.0f * d, 1e-5f);
    EXPECT_NEAR(bounds.height, 8.0f + 2.0f * d, 1e-5f);
}

TEST(SpriteOutlineGenerator, RingWithAndWithoutHoleDetection)
{
    OutlineTestImage image(32, 32);
    image.Fill(4, 4, 28, 28);
    image.Fill(10, 10, 22, 22, 0);

    SpriteOutlineGenerator withoutHoles;
    GenerateSprite(withoutHoles, image, 0.0f, false);
    ASSERT_EQ(withoutHoles.GetPaths().size(), 1u);
    EXPECT_EQ(withoutHoles.GetPaths()[0].kind, kOutlineIsland);

    SpriteOutlineGenerator withHoles;
    GenerateSprite(withHoles, image, 0.0f, true);
    ASSERT_EQ(withHoles.GetPaths().size(), 2u);
    const OutlinePath& outer = withHoles.GetPaths()[0];
    const OutlinePath& hole = withHoles.GetPaths()[1];
    EXPECT_EQ(outer.kind, kOutlineIsland);
    EXPECT_GT(SignedArea2(outer.vertices), 0.0);
    EXPECT_EQ(hole.kind, kOutlineHole);
    EXPECT_LT(SignedArea2(hole.vertices), 0.0);
    // The hole lies inside the ring's transparent square and leaves its inner edge opaque.
    for (const OutlineVertex& v : hole.vertices)
    {
        EXPECT_GT(v.x, 10.0f);
        EXPECT_LT(v.x, 22.0f);
        EXPECT_GT(v.y, 10.0f);
        EXPECT_LT(v.y, 22.0f);
    }
    EXPECT_TRUE(ContainsPoint(hole.vertices, 16.0f, 16.0f));

    // Automatic detail drops holes under a quarter of the image, even with hole detection on.
    SpriteOutlineGenerator automatic;
    GenerateSprite(automatic, image, -1.0f, true);
    ASSERT_EQ(automatic.GetPaths().size(), 1u);
    EXPECT_EQ(automatic.GetPaths()[0].kind, kOutlineIsland);
}

TEST(SpriteOutlineGenerator, SeparateBlobsAndThinShapes)
{
    OutlineTestImage blobs(32, 16);
    blobs.Fill(2, 2, 8, 8);
    blobs.Fill(20, 4, 30, 12);
    SpriteOutlineGenerator generator;
    GenerateSprite(generator, blobs, 0.0f, false);
    ASSERT_EQ(generator.GetPaths().size(), 2u);
    // Discovered in bit order: the blob reaching the lowest row first.
    EXPECT_EQ(generator.GetPaths()[0].area, 36.0f);
    EXPECT_EQ(generator.GetPaths()[1].area, 80.0f);
    EXPECT_TRUE(ContainsPoint(generator.GetPaths()[0].vertices, 5, 5));
    EXPECT_TRUE(ContainsPoint(generator.GetPaths()[1].vertices, 25, 8));
    EXPECT_FALSE(ContainsPoint(generator.GetPaths()[0].vertices, 25, 8));

    // A line one pixel wide is still an island; a lone pixel (area 1) is dropped.
    OutlineTestImage line(16, 16);
    line.Fill(3, 5, 4, 13);
    line.Fill(10, 10, 11, 11);
    GenerateSprite(generator, line, 0.0f, false);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    EXPECT_EQ(generator.GetPaths()[0].area, 8.0f);
    for (float y = 5.5f; y < 13.0f; y += 1.0f)
        EXPECT_TRUE(ContainsPoint(generator.GetPaths()[0].vertices, 3.5f, y)) << y;
    ExpectWholeNumbers(generator);

    // A 2 x 2 block at the origin: area 4, counter-clockwise.
    OutlineTestImage corner(8, 8);
    corner.Fill(0, 0, 2, 2);
    generator.Generate(corner.Pixels(), 8, 8, 0.0f, 0, false, 0, 0.0f, 1);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    EXPECT_EQ(generator.GetPaths()[0].area, 4.0f);
    EXPECT_EQ(SignedArea2(generator.GetPaths()[0].vertices), 8.0);
}

TEST(SpriteOutlineGenerator, EmptyAndFullRegions)
{
    SpriteOutlineGenerator generator;
    // Fully transparent: nothing, even when the dilation reaches across the whole image.
    OutlineTestImage clear(6, 5);
    for (int32_t dilation : {0, 1, 32})
    {
        GenerateSprite(generator, clear, 0.0f, true, dilation);
        EXPECT_TRUE(generator.GetPaths().empty()) << dilation;
        Rectf bounds;
        EXPECT_FALSE(generator.GetBounds(bounds));
    }

    // Fully opaque: one island clipped to the image.
    OutlineTestImage full(16, 12);
    full.Fill(0, 0, 16, 12);
    GenerateSprite(generator, full, 0.5f, true, 1);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(bounds, Rectf(0, 0, 16, 12));
    for (const OutlineVertex& v : generator.GetPaths()[0].vertices)
    {
        EXPECT_TRUE(v.x >= 0.0f && v.x <= 16.0f && v.y >= 0.0f && v.y <= 12.0f);
    }
    EXPECT_NEAR(std::fabs(SignedArea2(generator.GetPaths()[0].vertices)), 2.0 * 16 * 12, 1e-3);

    // Zero width or height, or no pixels at all: no paths, no reads.
    generator.Generate(nullptr, 0, 0, 0.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetPaths().empty());
    generator.Generate(full.Pixels(), 0, 12, 0.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetPaths().empty());
    generator.Generate(full.Pixels(), 16, 0, 0.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetPaths().empty());
    generator.Generate(nullptr, 4, 4, 0.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetPaths().empty());
}

TEST(SpriteOutlineGenerator, RegionsOfAnImage)
{
    OutlineTestImage image(40, 30);
    image.Fill(0, 0, 40, 30, 255);
    image.Fill(10, 5, 30, 25, 0);
    image.Fill(14, 9, 22, 17, 255);

    // The region holding only the inner block traces as the block alone would.
    SpriteOutlineGenerator fromRegion;
    fromRegion.Generate(OutlineImageRegion{image.Pixels(), 40, 30, 10, 5, 20, 20}, 0.0f, 0, false, 0, 1.0f, 1);
    OutlineTestImage alone(20, 20);
    alone.Fill(4, 4, 12, 12);
    SpriteOutlineGenerator fromImage;
    GenerateSprite(fromImage, alone, 0.0f, false);
    ASSERT_EQ(fromRegion.GetPaths().size(), 1u);
    ASSERT_EQ(fromImage.GetPaths().size(), 1u);
    ASSERT_EQ(fromRegion.GetPaths()[0].vertices.size(), fromImage.GetPaths()[0].vertices.size());
    for (size_t i = 0; i < fromImage.GetPaths()[0].vertices.size(); ++i)
    {
        EXPECT_EQ(fromRegion.GetPaths()[0].vertices[i].x, fromImage.GetPaths()[0].vertices[i].x);
        EXPECT_EQ(fromRegion.GetPaths()[0].vertices[i].y, fromImage.GetPaths()[0].vertices[i].y);
    }

    // Regions reaching outside the image are refused without a read.
    struct Case
    {
        int32_t x, y, width, height;
    };
    const Case outside[] = {{30, 0, 11, 10}, {0, 25, 10, 6}, {-1, 0, 5, 5},           {0, -1, 5, 5},
                            {0, 0, -2, 5},   {0, 0, 5, -2},  {0x7FFFFFF0, 0, 0x20, 1}};
    for (const Case& c : outside)
    {
        CoreLogCapture capture;
        fromRegion.Generate(OutlineImageRegion{image.Pixels(), 40, 30, c.x, c.y, c.width, c.height}, 0.0f, 0, false, 0,
                            1.0f, 1);
        EXPECT_TRUE(fromRegion.GetPaths().empty()) << c.x << "," << c.y;
        EXPECT_TRUE(capture.Contains("the rectangle lies outside the texture")) << c.x << "," << c.y;
    }
}

TEST(SpriteOutlineGenerator, AlphaToleranceAndDilationShapeTheSolidGrid)
{
    OutlineTestImage image(5, 5);
    image.Alpha(2, 2) = 101;
    image.Alpha(0, 0) = 100;
    SpriteOutlineGenerator generator;

    // Alpha equal to the tolerance is transparent; one more is opaque.
    GenerateSprite(generator, image, 0.0f, false, 0, 100);
    const LatticeGrid& solid = generator.GetSolidGrid();
    ASSERT_EQ(solid.Width(), 6);
    ASSERT_EQ(solid.Height(), 6);
    EXPECT_FALSE(solid.Get(0, 0));
    EXPECT_TRUE(solid.Get(2, 2) && solid.Get(3, 2) && solid.Get(2, 3) && solid.Get(3, 3));
    GenerateSprite(generator, image, 0.0f, false, 0, 101);
    EXPECT_FALSE(generator.GetSolidGrid().Get(2, 2));
    GenerateSprite(generator, image, 0.0f, false, 0, 99);
    EXPECT_TRUE(generator.GetSolidGrid().Get(0, 0));

    // Dilation 1 grows the single pixel into a plus of five pixels: twelve corners, and an octagon of
    // area 7 around them (the trace cuts the plus's inner corners diagonally).
    GenerateSprite(generator, image, 0.0f, false, 1, 100);
    int setPoints = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            setPoints += generator.GetSolidGrid().Get(x, y);
    EXPECT_EQ(setPoints, 12);
    EXPECT_TRUE(generator.GetSolidGrid().Get(1, 2) && generator.GetSolidGrid().Get(4, 3));
    EXPECT_FALSE(generator.GetSolidGrid().Get(1, 1) || generator.GetSolidGrid().Get(4, 4));
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    EXPECT_EQ(generator.GetPaths()[0].area, 7.0f);
}

TEST(SpriteOutlineGenerator, ContourStepsAndErasing)
{
    OutlineTestImage image(8, 8);
    image.Fill(2, 2, 5, 4);
    SpriteOutlineGenerator generator;
    generator.Generate(image.Pixels(), 8, 8, 0.0f, 0, false, 0, 0.0f, 1);
    // Tracing consumed the working grid.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_FALSE(generator.GetWorkingGrid().Get(x, y)) << x << "," << y;

    // The next point is searched counter-clockwise from the previous one; none from the point itself.
    Vector2f next;
    OutlineVertexArray contour;
    int32_t kind;
    float area;
    EXPECT_FALSE(generator.TraceNextContour(contour, kind, area));
    EXPECT_FALSE(generator.FindNextContourPoint(Vector2f(2, 2), Vector2f(2, 2), next));
    EXPECT_EQ(next, Vector2f(-1, -1));
}

TEST(SpriteOutlineGenerator, EveryCoordinateIsWholeAtAnyDetail)
{
    OutlineTestImage image(48, 48);
    image.Disc(16, 18, 10);
    image.Disc(34, 30, 9);
    image.Fill(8, 36, 44, 40);
    SpriteOutlineGenerator generator;
    for (float detail : {-1.0f, 0.0f, 0.3f, 1.0f})
    {
        GenerateSprite(generator, image, detail, true, 2);
        EXPECT_FALSE(generator.GetPaths().empty());
        ExpectWholeNumbers(generator);
    }
}
