#include <gtest/gtest.h>

#include "Runtime/Math/Outline/SpriteOutlineGenerator.h"
#include "Runtime/Math/Tests/OutlineTestSupport.h"

#include <cmath>

namespace
{
OutlineVertex At(float x, float y)
{
    return OutlineVertex{x, y, 0, 0, 0, 0, 0, 0};
}

OutlinePath PathOf(std::initializer_list<Vector2f> points, int32_t width = 64, int32_t height = 64)
{
    OutlinePath path;
    for (const Vector2f& p : points)
        path.vertices.push_back(At(p.x, p.y));
    path.SetImageSize(width, height);
    path.saved = path.vertices;
    return path;
}

// Shapes whose outlines have concave stretches, narrow gaps and diagonal edges.
std::vector<OutlineTestImage> CrossingProneImages()
{
    std::vector<OutlineTestImage> images;
    OutlineTestImage comb(64, 48);
    comb.Fill(4, 4, 60, 10);
    for (int32_t x = 4; x < 60; x += 8)
        comb.Fill(x, 10, x + 4, 44);
    images.push_back(comb);

    OutlineTestImage spiral(64, 64);
    spiral.Fill(4, 4, 60, 8);
    spiral.Fill(56, 4, 60, 60);
    spiral.Fill(8, 56, 60, 60);
    spiral.Fill(8, 16, 12, 60);
    spiral.Fill(8, 16, 48, 20);
    spiral.Fill(44, 16, 48, 48);
    spiral.Fill(20, 44, 48, 48);
    spiral.Fill(20, 28, 24, 48);
    images.push_back(spiral);

    OutlineTestImage blobs(64, 64);
    uint32_t seed = 12345;
    for (int i = 0; i < 14; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float cx = float(seed % 64u);
        seed = seed * 1664525u + 1013904223u;
        const float cy = float(seed % 64u);
        seed = seed * 1664525u + 1013904223u;
        blobs.Disc(cx, cy, 2.0f + float(seed % 7u));
    }
    images.push_back(blobs);
    return images;
}
} // namespace

TEST(OutlineDecimation, NeverCrossesItselfAtAnyDetail)
{
    for (const OutlineTestImage& image : CrossingProneImages())
        for (bool holes : {false, true})
            for (int step = 0; step <= 20; ++step)
            {
                const float detail = float(step) / 20.0f;
                SpriteOutlineGenerator generator;
                generator.Generate(image.Pixels(), image.width, image.height, detail, 0, holes, 1, 1.0f, 1);
                ASSERT_FALSE(generator.GetPaths().empty());
                for (OutlinePath& path : generator.GetPaths())
                {
                    EXPECT_FALSE(HasProperSelfCrossing(path.vertices)) << "detail " << detail;
                    // Before rounding too.
                    path.Decimate(detail, 1);
                    EXPECT_FALSE(HasProperSelfCrossing(path.vertices)) << "detail " << detail;
                }
            }
}

TEST(OutlineDecimation, DetailSetsTheVertexBudget)
{
    OutlineTestImage image(64, 64);
    image.Disc(32, 32, 24);
    SpriteOutlineGenerator generator;
    generator.Generate(image.Pixels(), 64, 64, 0.0f, 0, false, 0, 1.0f, 1);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    OutlinePath& path = generator.GetPaths()[0];
    const size_t n = path.saved.size();
    ASSERT_GT(n, 10u);
    // Only islands are clipped to their bounds afterwards (collapses push vertices past them, and the
    // clip adds vertices there): counted as a hole, the outline shows the budget alone.
    path.kind = kOutlineHole;

    // Detail 0 keeps the target at n and removes one vertex.
    path.Decimate(0.0f, 1);
    EXPECT_EQ(path.vertices.size(), n - 1);
    // Detail 1 reduces while removals succeed: at least to the octagon, whose collapses (normals at right
    // angles) are refused.
    path.Decimate(1.0f, 1);
    EXPECT_LE(path.vertices.size(), 8u);
    EXPECT_GE(path.vertices.size(), 4u);
    path.Decimate(0.5f, 1);
    EXPECT_EQ(path.vertices.size(), size_t(int32_t(float(n) * 0.5f)) - 1);
    // Decimation only adds opaque area.
    EXPECT_GE(SignedArea2(path.vertices), SignedArea2(path.saved) - 1e-3);
    path.kind = kOutlineIsland;
    path.Decimate(0.5f, 1);
    for (const OutlineVertex& v : path.vertices)
        EXPECT_TRUE(v.x >= path.bounds.minX && v.x <= path.bounds.maxX && v.y >= path.bounds.minY &&
                    v.y <= path.bounds.maxY);
    path.kind = kOutlineHole;

    // Out-of-range details are clamped; NaN reduces nothing beyond detail 0.
    path.Decimate(-3.0f, 1);
    EXPECT_EQ(path.vertices.size(), n - 1);
    path.Decimate(std::nanf(""), 1);
    EXPECT_EQ(path.vertices.size(), n - 1);

    // Refinement keeps the target count, starting from the two most distant vertices.
    path.Decimate(0.75f, 0);
    EXPECT_EQ(path.vertices.size(), size_t(int32_t(float(n) * 0.25f)));
}

TEST(OutlineDecimation, SmallPathsAreOnlyClipped)
{
    // Four vertices: no reduction, but an island is clipped to its bounds ([0, 8] here).
    OutlinePath island = PathOf({{-2, 1}, {6, 1}, {6, 6}, {-2, 6}}, 8, 8);
    island.Decimate(1.0f, 1);
    ASSERT_EQ(island.vertices.size(), 4u);
    for (const OutlineVertex& v : island.vertices)
        EXPECT_GE(v.x, 0.0f);
    EXPECT_DOUBLE_EQ(SignedArea2(island.vertices), 2.0 * 30.0);

    OutlinePath hole = PathOf({{-2, 1}, {-2, 6}, {6, 6}, {6, 1}}, 8, 8);
    hole.kind = kOutlineHole;
    hole.Decimate(1.0f, 1);
    EXPECT_EQ(hole.vertices[0].x, -2.0f);
}

TEST(OutlineDecimation, CheapestVertexAndItsTies)
{
    OutlinePath path = PathOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    const float costs[5] = {3, 1, -1, 1, 0.5f};
    const float errors[5] = {0, 0.5f, 0, 0.5f, 5};
    for (int i = 0; i < 5; ++i)
    {
        path.vertices[i].cost = costs[i];
        path.vertices[i].error = errors[i];
    }
    // 1 and 3 tie at 1.5: the lower index wins; negative costs are never chosen.
    EXPECT_EQ(path.FindCheapestVertex(), 1);
    path.vertices[1].cost = -1;
    EXPECT_EQ(path.FindCheapestVertex(), 3);
    for (OutlineVertex& v : path.vertices)
        v.cost = -1;
    EXPECT_EQ(path.FindCheapestVertex(), -1);
}

TEST(OutlineDecimation, RemovalThatWouldCrossIsRefused)
{
    // Removing vertex 2 (the tip of the notch, cheapest) would cut through the spike at vertex 4.
    OutlinePath path = PathOf({{0, 0}, {10, 0}, {10, 10}, {5, 2}, {5, 9}, {0, 10}});
    for (int32_t i = 0; i < path.VertexCount(); ++i)
    {
        path.ComputeNormal(i);
        path.ComputeTurn(i);
    }
    // A hand-made outline of removable vertices with vertex 3 cheapest.
    for (int32_t i = 0; i < path.VertexCount(); ++i)
    {
        path.vertices[i].turn = 1;
        path.vertices[i].cost = float(10 + i);
    }
    path.vertices[4].cost = 0.5f;
    // Dropping vertex 4 joins (5, 2) to (0, 10): the segment crosses no edge, so it goes.
    ASSERT_TRUE(path.RemoveCheapestVertex());
    EXPECT_EQ(path.vertices.size(), 5u);
    EXPECT_EQ(path.vertices[3].x, 5.0f);
    EXPECT_EQ(path.vertices[3].y, 2.0f);

    OutlinePath crossing = PathOf({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 1}, {4, 1}, {4, 10}, {0, 10}});
    for (int32_t i = 0; i < crossing.VertexCount(); ++i)
    {
        crossing.vertices[i].turn = 1;
        crossing.vertices[i].cost = float(10 + i);
    }
    // Dropping (10, 10) joins (10, 0) to (6, 10) inside the shape; dropping (6, 10) joins (10, 10) to
    // (6, 1) too. Dropping (10, 0) joins (0, 0) to (10, 10), which crosses the slot's walls: refused.
    crossing.vertices[1].cost = 0.0f;
    ASSERT_TRUE(crossing.RemoveCheapestVertex());
    EXPECT_LT(crossing.vertices[1].cost, 0.0f) << "the refused vertex is marked";
    EXPECT_EQ(crossing.vertices.size(), 7u);
    EXPECT_EQ(crossing.vertices[1].x, 10.0f);
    EXPECT_EQ(crossing.vertices[1].y, 0.0f);
    EXPECT_FALSE(HasProperSelfCrossing(crossing.vertices));
}

TEST(OutlineDecimation, SegmentIntersection)
{
    struct Case
    {
        Vector2f a, b, c, d;
        bool expected;
    };
    const Case cases[] = {
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, true},   // crossing
        {{0, 0}, {4, 0}, {4, 0}, {4, 5}, true},   // touching at an end point
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, false},  // parallel
        {{0, 0}, {4, 0}, {2, 0}, {6, 0}, false},  // collinear overlap counts as parallel
        {{0, 0}, {1, 1}, {3, 0}, {3, 5}, false},  // apart
        {{0, 0}, {0, 0}, {-1, 0}, {1, 0}, false}, // degenerate
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentsIntersect2D(c.a, c.b, c.c, c.d), c.expected)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

TEST(OutlineDecimation, ClipToSide)
{
    OutlinePath path = PathOf({{1, 1}, {5, 1}, {5, 5}, {1, 5}});
    path.bounds = OutlineBounds{0, 0, 8, 8};
    path.ClipToSide(kClipKeepAboveMinX);
    ASSERT_EQ(path.vertices.size(), 4u);
    EXPECT_EQ(path.vertices[0].x, 5.0f);
    EXPECT_EQ(path.vertices[0].y, 1.0f);
    EXPECT_EQ(path.vertices[3].x, 1.0f);
    EXPECT_EQ(path.vertices[3].y, 1.0f);

    path.bounds = OutlineBounds{6, 0, 8, 8};
    path.ClipToSide(kClipKeepAboveMinX);
    EXPECT_TRUE(path.vertices.empty());

    // Half inside: the crossing points lie on the side.
    path = PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    path.bounds = OutlineBounds{0, 0, 4, 2};
    path.ClipToSide(kClipKeepBelowMaxY);
    ASSERT_EQ(path.vertices.size(), 4u);
    for (const OutlineVertex& v : path.vertices)
        EXPECT_LE(v.y, 2.0f);
    EXPECT_DOUBLE_EQ(SignedArea2(path.vertices), 16.0);

    EXPECT_EQ(ClipSideIntersection(OutlineBounds{0, 0, 4, 2}, Vector2f(1, 0), Vector2f(1, 4), kClipKeepBelowMaxY),
              Vector2f(1, 2));
    EXPECT_EQ(ClipSideIntersection(OutlineBounds{0, 0, 4, 2}, Vector2f(1, 0), Vector2f(1, 4), 3), Vector2f(0, 0));
    EXPECT_FALSE(ClipSideContains(OutlineBounds{0, 0, 4, 2}, Vector2f(1, 1), 16));
}

TEST(OutlineDecimation, RefinementStartsFromTheMostDistantPair)
{
    // Vertex 3 is farthest from vertex 0 and vertex 0 from it; a target of 4 adds the two vertices
    // farthest from that chord on each side.
    OutlinePath path = PathOf({{0, 0}, {4, -1}, {8, 0}, {10, 10}, {8, 11}, {4, 9}, {1, 8}, {0, 4}});
    EXPECT_EQ(path.FindFarthestVertex(0), 3);
    EXPECT_EQ(path.FindFarthestVertex(3), 0);
    path.Decimate(0.5f, 0);
    ASSERT_EQ(path.vertices.size(), 4u);
    EXPECT_EQ(path.vertices[0].x, 0.0f);
    EXPECT_EQ(path.vertices[2].x, 10.0f);

    OutlinePath::RefinementEntry entry;
    EXPECT_EQ(path.FindFarthestFromChord(entry, 2, 2), -1);
    EXPECT_EQ(entry.split, -1);
}
