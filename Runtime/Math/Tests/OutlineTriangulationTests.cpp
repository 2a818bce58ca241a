#include <gtest/gtest.h>

#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"
#include "Runtime/Math/Tests/OutlineTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>

namespace
{
OutlinePath PathOf(std::initializer_list<Vector2f> points, int32_t kind = kOutlineIsland)
{
    OutlinePath path;
    path.kind = kind;
    for (const Vector2f& p : points)
        path.vertices.push_back(OutlineVertex{p.x, p.y, 0, 0, 0, 0, 0, 0});
    path.SetImageSize(64, 64);
    path.saved = path.vertices;
    return path;
}

double TriangleArea(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& indices, uint32_t t)
{
    const Vector2f& a = v[indices[t * 3]];
    const Vector2f& b = v[indices[t * 3 + 1]];
    const Vector2f& c = v[indices[t * 3 + 2]];
    return std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2.0;
}

double MeshArea(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& indices)
{
    double sum = 0.0;
    for (uint32_t t = 0; t < indices.size() / 3; ++t)
        sum += TriangleArea(v, indices, t);
    return sum;
}

void ExpectValidIndices(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& indices)
{
    EXPECT_EQ(indices.size() % 3, 0u);
    for (uint16_t index : indices)
        EXPECT_LT(index, v.size());
}
} // namespace

TEST(OutlineTriangulation, WithoutPathsTheOutputsStay)
{
    SpriteOutlineGenerator generator;
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);
    vertices.push_back(Vector2f(7, 7));
    indices.push_back(3);
    EXPECT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(indices.size(), 1u);
}

TEST(OutlineTriangulation, SquareAndConcaveOutlinesCoverTheirArea)
{
    SpriteOutlineGenerator generator;
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);
    vertices.push_back(Vector2f(7, 7));

    generator.GetPaths().push_back(PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_NEAR(MeshArea(vertices, indices), 16.0, 1e-4);
    ExpectValidIndices(vertices, indices);

    // An L with a notch, and a midpoint on one side that is dropped as collinear.
    OutlinePath concave = PathOf({{0, 0}, {6, 0}, {6, 2}, {3, 2}, {3, 3.5f}, {2, 6}, {1, 6}, {0, 6}, {0, 3}});
    const double area = SignedArea2(concave.vertices) / 2.0;
    generator.GetPaths().assign(1, concave);
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    ExpectValidIndices(vertices, indices);
    EXPECT_NEAR(MeshArea(vertices, indices), area, 1e-4);
    EXPECT_EQ(vertices.size(), 7u);

    // Traced concave sprites (a C and a comb), with a disc far enough away that the outlines, which
    // decimation grows, do not overlap.
    OutlineTestImage image(96, 64);
    image.Fill(4, 4, 44, 12);
    image.Fill(4, 12, 12, 44);
    image.Fill(4, 44, 44, 52);
    for (int32_t x = 56; x < 92; x += 8)
        image.Fill(x, 4, x + 4, 40);
    image.Fill(56, 40, 92, 46);
    image.Disc(80, 56, 5);
    SpriteOutlineGenerator traced;
    traced.Generate(image.Pixels(), 96, 64, 0.2f, 0, false, 1, 1.0f, 1);
    ASSERT_EQ(traced.GetPaths().size(), 3u);
    double tracedArea = 0.0;
    for (const OutlinePath& path : traced.GetPaths())
        tracedArea += SignedArea2(path.vertices) / 2.0;
    ASSERT_TRUE(traced.Triangulate(vertices, indices, false));
    ExpectValidIndices(vertices, indices);
    EXPECT_NEAR(MeshArea(vertices, indices), tracedArea, 1e-4);
}

TEST(OutlineTriangulation, HolesCollinearPathsAndSharedCorners)
{
    SpriteOutlineGenerator generator;
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);

    // A clockwise hole inside an island leaves a ring.
    generator.GetPaths().push_back(PathOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    generator.GetPaths().push_back(PathOf({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, kOutlineHole));
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_NEAR(MeshArea(vertices, indices), 100.0 - 16.0, 1e-4);
    EXPECT_EQ(vertices.size(), 8u);

    // A collinear path loses its middle vertices and adds no triangle.
    generator.GetPaths().clear();
    generator.GetPaths().push_back(PathOf({{0, 20}, {5, 20}, {10, 20}, {15, 20}}));
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_TRUE(indices.empty());
    generator.GetPaths().push_back(PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_NEAR(MeshArea(vertices, indices), 16.0, 1e-4);

    // Corners closer than 1e-5 in both coordinates share one vertex; the first one stays.
    generator.GetPaths().clear();
    generator.GetPaths().push_back(PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    generator.GetPaths().push_back(PathOf({{4.000004f, 4.000004f}, {8, 4}, {8, 8}, {4, 8}}));
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_EQ(indices.size(), 12u);
    EXPECT_EQ(vertices.size(), 7u);
    int nearCorner = 0;
    for (const Vector2f& v : vertices)
        nearCorner += std::fabs(v.x - 4.0f) < 1e-4f && std::fabs(v.y - 4.0f) < 1e-4f;
    EXPECT_EQ(nearCorner, 1);

    // Pairs within 1e-5 on either side of x = 1 (a whole number, where merge cells meet) still merge;
    // 2e-5 apart they do not.
    for (float gap : {4e-6f, 1e-5f})
    {
        generator.GetPaths().clear();
        const float left = 1.0f - gap, right = 1.0f + gap;
        generator.GetPaths().push_back(PathOf({{0, 0}, {left, 0}, {left, 1}, {0, 1}}));
        generator.GetPaths().push_back(PathOf({{right, 0}, {2, 0}, {2, 1}, {right, 1}}));
        ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
        EXPECT_EQ(vertices.size(), gap < 5e-6f ? 6u : 8u) << gap;
        EXPECT_NEAR(MeshArea(vertices, indices), 2.0, 1e-4);
    }
}

TEST(OutlineTriangulation, SnappingRoundsEveryCoordinate)
{
    SpriteOutlineGenerator generator;
    generator.GetPaths().push_back(PathOf({{0.4f, 0.2f}, {4.6f, -0.4f}, {4.5f, 3.7f}, {0.1f, 4.49f}}));
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);
    ASSERT_TRUE(generator.Triangulate(vertices, indices, true));
    ASSERT_EQ(vertices.size(), 4u);
    for (const Vector2f& v : vertices)
    {
        EXPECT_EQ(v.x, std::floor(v.x));
        EXPECT_EQ(v.y, std::floor(v.y));
    }
}

TEST(OutlineTriangulation, MoreVerticesThanSixteenBitIndicesAreRefused)
{
    // 16,400 separate small squares: 65,600 distinct vertices.
    SpriteOutlineGenerator generator;
    for (int32_t i = 0; i < 16400; ++i)
    {
        const float x = float(i % 128) * 3.0f, y = float(i / 128) * 3.0f;
        generator.GetPaths().push_back(PathOf({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}));
    }
    dynamic_array<Vector2f> vertices(kLabelDefault);
    dynamic_array<uint16_t> indices(kLabelDefault);
    CoreLogCapture capture;
    EXPECT_FALSE(generator.Triangulate(vertices, indices, false));
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(capture.Contains("needs more than 65536 vertices"));

    // 16,384 squares fit exactly.
    generator.GetPaths().resize(16384);
    ASSERT_TRUE(generator.Triangulate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 65536u);
    ExpectValidIndices(vertices, indices);
}

TEST(OutlineTriangulation, CollinearRemovalAndExport)
{
    OutlineVertexArray square;
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(2, 0), Vector2f(4, 0), Vector2f(4, 4), Vector2f(0, 4)})
        square.push_back(OutlineVertex{p.x, p.y, 0, 0, 0, 0, 0, 0});
    OutlinePath::RemoveCollinearVertices(square);
    ASSERT_EQ(square.size(), 4u);
    EXPECT_EQ(square[1].x, 4.0f);

    // The first and last vertices are tested against their wrapped neighbours.
    OutlineVertexArray wrapped;
    for (const Vector2f& p : {Vector2f(2, 0), Vector2f(4, 0), Vector2f(4, 4), Vector2f(0, 4), Vector2f(0, 0)})
        wrapped.push_back(OutlineVertex{p.x, p.y, 0, 0, 0, 0, 0, 0});
    OutlinePath::RemoveCollinearVertices(wrapped);
    ASSERT_EQ(wrapped.size(), 4u);
    EXPECT_EQ(wrapped[0].x, 4.0f);

    OutlineVertexArray two = {OutlineVertex{0, 0, 0, 0, 0, 0, 0, 0}, OutlineVertex{0, 0, 0, 0, 0, 0, 0, 0}};
    OutlinePath::RemoveCollinearVertices(two);
    EXPECT_EQ(two.size(), 2u);

    EXPECT_FLOAT_EQ(PointSegmentDistance2D(Vector2f(2, 3), Vector2f(0, 0), Vector2f(4, 0)), 3.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance2D(Vector2f(-3, 4), Vector2f(0, 0), Vector2f(4, 0)), 5.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance2D(Vector2f(7, 4), Vector2f(0, 0), Vector2f(4, 0)), 5.0f);
    EXPECT_TRUE(IsPointNearSegment2D(Vector2f(2, 1e-4f), Vector2f(0, 0), Vector2f(4, 0)));
    EXPECT_FALSE(IsPointNearSegment2D(Vector2f(2, 2e-4f), Vector2f(0, 0), Vector2f(4, 0)));

    SpriteOutlineGenerator generator;
    generator.GetPaths().push_back(PathOf({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}));
    generator.GetPaths()[0].area = 16.0f;
    const OutlinePath copy = generator.CopyPath(0);
    EXPECT_EQ(copy.vertices.size(), 4u);
    EXPECT_EQ(copy.saved.size(), 5u);
    EXPECT_EQ(copy.area, 16.0f);
    EXPECT_EQ(generator.GetPaths()[0].vertices.size(), 5u);
    EXPECT_TRUE(generator.CopyPath(1).vertices.empty());
    EXPECT_TRUE(generator.CopyPath(-1).vertices.empty());
}

TEST(OutlineTriangulation, BoundsAndTriangleBudget)
{
    SpriteOutlineGenerator generator;
    OutlinePath a = PathOf({{0, 0}, {4, 4}});
    a.bounds = OutlineBounds{0, 0, 4, 4};
    OutlinePath b = PathOf({{2, 1}, {10, 3}});
    b.bounds = OutlineBounds{2, 1, 10, 3};
    generator.GetPaths() = {a, b};
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(bounds, Rectf(0, 0, 10, 4));

    // Estimate: 10 - 2 for the island, 2 for the hole = 10 triangles.
    OutlinePath island = PathOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {3, 2}, {2, 2}, {0, 2}});
    OutlinePath hole = PathOf({{1, 1}, {2, 1}, {2, 2}}, kOutlineHole);
    generator.GetPaths() = {island, hole};
    EXPECT_FLOAT_EQ(generator.DetailForTriangleBudget(2.0f, 2.5f), 0.5f);
    EXPECT_EQ(generator.DetailForTriangleBudget(10.0f, 2.0f), 0.0f);
    EXPECT_EQ(generator.DetailForTriangleBudget(-10.0f, 2.0f), 1.0f);
}
