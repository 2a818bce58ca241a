#include <gtest/gtest.h>

#include "Runtime/Math/Geometry/Polygon2D.h"
#include "Runtime/Math/Geometry/SpriteOutlineProvider.h"
#include "Runtime/Math/MathUtility.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>
#include <limits>
#include <vector>

// The sprite module's class, as far as these tests need it.
class Sprite
{
public:
    SpriteOutlineList physicsShape;
    SpriteOutlineList generated;
};

namespace
{
constexpr MemoryLabel kPolygonLabel = kLabelPhysics2D;
const char* const kOutOfBounds = "Failed setting path. Index is out of bounds.";

Polygon2DPath MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2DPath path(kLabelDefault);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

dynamic_array<Vector2f> MakeOutline(std::initializer_list<Vector2f> points)
{
    dynamic_array<Vector2f> outline(kLabelTempAlloc);
    for (const Vector2f& p : points)
        outline.push_back(p);
    return outline;
}

void ExpectPoints(const Polygon2DPath& path, std::initializer_list<Vector2f> expected)
{
    ASSERT_EQ(path.size(), expected.size());
    uint32_t i = 0;
    for (const Vector2f& p : expected)
    {
        EXPECT_EQ(path[i].x, p.x) << "point " << i;
        EXPECT_EQ(path[i].y, p.y) << "point " << i;
        ++i;
    }
}

// Every path and the path array hold exactly what they need, under the polygon's label.
void ExpectExact(const Polygon2D& polygon)
{
    EXPECT_EQ(polygon.GetPathCapacity(), polygon.GetPathCount());
    for (uint32_t i = 0; i < polygon.GetPathCount(); ++i)
    {
        EXPECT_EQ(polygon.GetPath(i).capacity(), polygon.GetPath(i).size()) << "path " << i;
        EXPECT_EQ(polygon.GetPath(i).GetLabel(), kPolygonLabel) << "path " << i;
    }
}

class FakeSpriteOutlines : public ISpriteOutlineProvider
{
public:
    FakeSpriteOutlines() { InterfaceSlot<ISpriteOutlineProvider>::Set(this); }
    ~FakeSpriteOutlines() override { InterfaceSlot<ISpriteOutlineProvider>::Set(nullptr); }

    const SpriteOutlineList& GetPhysicsShape(const Sprite& sprite) override { return sprite.physicsShape; }
    void GenerateOutline(const Sprite& sprite, float detail, uint8_t alphaTolerance, bool holeDetection,
                         SpriteOutlineList& outlines, int32_t flags) override
    {
        ++generateCalls;
        lastDetail = detail;
        lastTolerance = alphaTolerance;
        lastHoles = holeDetection;
        lastFlags = flags;
        for (const dynamic_array<Vector2f>& outline : sprite.generated)
            outlines.push_back(outline);
    }

    int generateCalls = 0;
    float lastDetail = 0.0f;
    uint8_t lastTolerance = 0;
    bool lastHoles = false;
    int32_t lastFlags = -1;
};
} // namespace

TEST(Polygon2D, SetPathCreatesPathZeroOnlyOnAnEmptyPolygon)
{
    CoreLogCapture capture;
    Polygon2D polygon(kPolygonLabel);
    Polygon2DPath points = MakePath({{1, 2}, {3, 4}, {5, 6}});

    polygon.SetPath(1, points);
    EXPECT_EQ(polygon.GetPathCount(), 0u);
    EXPECT_EQ(polygon.GetPathCapacity(), 0u);
    EXPECT_EQ(capture.Count(kOutOfBounds), 1u);

    polygon.SetPath(0, points);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoints(polygon.GetPath(0), {{1, 2}, {3, 4}, {5, 6}});
    ExpectExact(polygon);

    // Out of range on a polygon with paths, either side: logged, nothing changes.
    for (int32_t index : {-1, 1, 7})
    {
        polygon.SetPath(index, MakePath({{9, 9}}));
        ASSERT_EQ(polygon.GetPathCount(), 1u);
        ExpectPoints(polygon.GetPath(0), {{1, 2}, {3, 4}, {5, 6}});
    }
    EXPECT_EQ(capture.Count(kOutOfBounds), 4u);
    for (const CapturedLogLine& line : capture.Lines())
        EXPECT_NE(line.mode & kLogModeError, 0u);

    // Replacing a path, also by a view of its own points.
    polygon.SetPath(0, MakePath({{7, 8}}));
    ExpectPoints(polygon.GetPath(0), {{7, 8}});
    polygon.SetPath(0, polygon.GetPath(0));
    ExpectPoints(polygon.GetPath(0), {{7, 8}});
    ExpectExact(polygon);
}

TEST(Polygon2D, PathCountAndPointsGrowExactly)
{
    Polygon2D polygon(kPolygonLabel);
    const Vector2f points[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 2}};
    polygon.SetPoints(points, 5);
    ExpectExact(polygon);

    polygon.SetPathCount(3);
    ASSERT_EQ(polygon.GetPathCount(), 3u);
    EXPECT_EQ(polygon.GetPath(0).size(), 5u);
    EXPECT_TRUE(polygon.GetPath(1).empty());
    EXPECT_TRUE(polygon.GetPath(2).empty());
    ExpectExact(polygon);

    polygon.SetPath(2, MakePath({{4, 4}, {5, 5}}));
    ExpectExact(polygon);

    // SetPoints leaves exactly one path holding the points.
    polygon.SetPoints(points, 3);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoints(polygon.GetPath(0), {{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(polygon.GetPath(0).capacity(), 3u);

    // Shrinking frees the paths but keeps the path array.
    polygon.SetPathCount(3);
    polygon.SetPathCount(0);
    EXPECT_EQ(polygon.GetPathCount(), 0u);
    EXPECT_EQ(polygon.GetPathCapacity(), 3u);
    EXPECT_EQ(polygon.GetTotalPointCount(), 0u);
}

TEST(Polygon2D, CopyFromCopiesBorrowedStorageAndEmptiesOnAnEmptySource)
{
    Polygon2D source(kPolygonLabel);
    source.SetPathCount(2);
    source.SetPath(0, MakePath({{1, 1}, {2, 2}, {3, 3}}));
    source.SetPath(1, MakePath({{4, 4}}));

    Polygon2D target(kPolygonLabel);
    target.SetPathCount(1);
    // Path 0 runs over a caller's buffer too small for the copy: it moves to owned memory, and the
    // buffer is neither written nor freed.
    Vector2f borrowed[2] = {{-1, -1}, {-2, -2}};
    target.GetPath(0).assign_external(borrowed, 2);
    target.CopyFrom(source);
    ASSERT_EQ(target.GetPathCount(), 2u);
    EXPECT_TRUE(target.GetPath(0).owns_data());
    ExpectPoints(target.GetPath(0), {{1, 1}, {2, 2}, {3, 3}});
    ExpectPoints(target.GetPath(1), {{4, 4}});
    EXPECT_EQ(target.GetPath(0).capacity(), 3u);
    EXPECT_EQ(borrowed[0].x, -1.0f);
    EXPECT_EQ(borrowed[1].x, -2.0f);

    Polygon2D empty(kPolygonLabel);
    target.CopyFrom(empty);
    EXPECT_EQ(target.GetPathCount(), 0u);
    EXPECT_EQ(target.GetPathCapacity(), 0u);
    EXPECT_EQ(target.GetLabel(), kPolygonLabel);
}

TEST(Polygon2D, CreatePrimitiveAccumulatesTheAngle)
{
    for (int32_t sides : {3, 7, 64})
    {
        const Vector2f scale(2.5f, 0.75f), offset(-3.0f, 1.25f);
        Polygon2D polygon(kPolygonLabel);
        polygon.CreatePrimitive(sides, scale, offset);
        ASSERT_EQ(polygon.GetPathCount(), 1u);
        const Polygon2DPath& path = polygon.GetPath(0);
        ASSERT_EQ(path.size(), uint32_t(sides));
        EXPECT_EQ(path.capacity(), uint32_t(sides));
        const float step = 6.2831855f / float(sides);
        float angle = 0.0f;
        for (int32_t i = 0; i < sides; ++i)
        {
            EXPECT_EQ(FloatAsBits(path[i].x), FloatAsBits(offset.x - std::sin(angle) * scale.x))
                << sides << " sides, point " << i;
            EXPECT_EQ(FloatAsBits(path[i].y), FloatAsBits(offset.y + std::cos(angle) * scale.y))
                << sides << " sides, point " << i;
            angle += step;
        }
    }

    Polygon2D polygon(kPolygonLabel);
    polygon.CreatePrimitive(4, Vector2f(1, 1), Vector2f(0, 0));
    const Vector2f expected[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(polygon.GetPath(0)[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(polygon.GetPath(0)[i].y, expected[i].y, 1e-6f);
    }

    polygon.CreatePrimitive(0, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_TRUE(polygon.GetPath(0).empty());
}

TEST(Polygon2D, CreateUnitSquareReplacesAllPaths)
{
    Polygon2D polygon(kPolygonLabel);
    polygon.SetPathCount(3);
    polygon.SetPath(0, MakePath({{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}));
    polygon.CreateUnitSquare();
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoints(polygon.GetPath(0), {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});

    Polygon2D empty(kPolygonLabel);
    empty.CreateUnitSquare();
    ASSERT_EQ(empty.GetPathCount(), 1u);
    ExpectPoints(empty.GetPath(0), {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    ExpectExact(empty);
}

TEST(Polygon2D, ZeroNonFinitePoints)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Polygon2D polygon(kPolygonLabel);
    polygon.SetPathCount(2);
    polygon.SetPath(0, MakePath({{nan, 2}, {1, -inf}, {3, 4}, {inf, 0}}));
    polygon.SetPath(1, MakePath({{-nan, -nan}, {-0.0f, 3.4028235e38f}, {1e-45f, -5}}));
    polygon.ZeroNonFinitePoints();
    ExpectPoints(polygon.GetPath(0), {{0, 0}, {0, 0}, {3, 4}, {0, 0}});
    ExpectPoints(polygon.GetPath(1), {{0, 0}, {-0.0f, 3.4028235e38f}, {1e-45f, -5}});
}

TEST(Polygon2D, FindClosestPointTakesTheFirstOfEquals)
{
    Polygon2D polygon(kPolygonLabel);
    int32_t path = -7, point = -7;
    float distance = -7.0f;
    EXPECT_FALSE(polygon.FindClosestPoint(Vector2f(0, 0), path, point, distance));
    polygon.SetPathCount(2);
    EXPECT_FALSE(polygon.FindClosestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(path, -7);
    EXPECT_EQ(point, -7);
    EXPECT_EQ(distance, -7.0f);

    // (3, 0) in path 0 and (0, 3) in path 1 are equally near the origin; (0, -3) too.
    polygon.SetPath(0, MakePath({{5, 5}, {3, 0}}));
    polygon.SetPath(1, MakePath({{0, 3}, {0, -3}, {4, 4}}));
    ASSERT_TRUE(polygon.FindClosestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(path, 0);
    EXPECT_EQ(point, 1);
    EXPECT_EQ(distance, 3.0f);

    ASSERT_TRUE(polygon.FindClosestPoint(Vector2f(4, 4.5f), path, point, distance));
    EXPECT_EQ(path, 1);
    EXPECT_EQ(point, 2);
    EXPECT_EQ(distance, 0.5f);
}

TEST(Polygon2D, FindClosestEdgeOpenAndClosed)
{
    Polygon2D polygon(kPolygonLabel);
    polygon.SetPoints(std::vector<Vector2f>{{0, 0}, {10, 0}}.data(), 2);
    int32_t path = -1, start = -1, end = -1;
    float distance = 0.0f;
    // Open: only edge (0, 1). Closed: edge (1, 0) is the same segment, so edge (0, 1) stays first.
    ASSERT_TRUE(polygon.FindClosestEdge(Vector2f(5, 2), path, start, end, distance, false));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(distance, 2.0f);
    ASSERT_TRUE(polygon.FindClosestEdge(Vector2f(5, 2), path, start, end, distance, true));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);

    // An open triangle lacks the closing edge; closed, it is the nearest.
    polygon.SetPoints(std::vector<Vector2f>{{0, 0}, {10, 0}, {10, 10}}.data(), 3);
    ASSERT_TRUE(polygon.FindClosestEdge(Vector2f(4, 5), path, start, end, distance, false));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(distance, 5.0f);
    ASSERT_TRUE(polygon.FindClosestEdge(Vector2f(4, 5), path, start, end, distance, true));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 0);
    EXPECT_NEAR(distance, std::sqrt(0.5f), 1e-6f);

    // One point: no open edge, the degenerate closed edge (0, 0).
    polygon.SetPoints(std::vector<Vector2f>{{3, 4}}.data(), 1);
    start = end = -1;
    EXPECT_FALSE(polygon.FindClosestEdge(Vector2f(0, 0), path, start, end, distance, false));
    EXPECT_EQ(start, -1);
    ASSERT_TRUE(polygon.FindClosestEdge(Vector2f(0, 0), path, start, end, distance, true));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(distance, 5.0f);
}

TEST(Polygon2D, ClosestPointOnSegment)
{
    struct Case
    {
        Vector2f point, start, end, expected;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, {5, 0}},        // inside
        {{-4, 3}, {0, 0}, {10, 0}, {0, 0}},       // before the start
        {{14, -3}, {0, 0}, {10, 0}, {10, 0}},     // past the end
        {{7, 7}, {1, 1}, {1, 1}, {1, 1}},         // a point segment
        {{7, 7}, {1, 1}, {1, 1.000001f}, {1, 1}}, // within 1e-5: near the start
    };
    for (const Case& c : cases)
    {
        Vector2f r = ClosestPointOnSegment2D(c.point, c.start, c.end);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
    }
}

TEST(Polygon2D, GenerateFromSpritePrefersTheCustomShape)
{
    Polygon2D polygon(kPolygonLabel);
    polygon.SetPoints(std::vector<Vector2f>{{9, 9}}.data(), 1);
    Sprite sprite;
    // No sprite module installed: the polygon is left without paths.
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 0.5f, 10, true);
    EXPECT_EQ(polygon.GetPathCount(), 0u);

    FakeSpriteOutlines outlines;
    sprite.physicsShape.push_back(MakeOutline({{0, 0}, {1, 0}, {1, 1}}));
    sprite.physicsShape.push_back(MakeOutline({{2, 2}, {3, 2}, {3, 3}, {2, 3}}));
    sprite.generated.push_back(MakeOutline({{7, 7}, {8, 7}, {8, 8}}));

    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 0.5f, 10, true);
    EXPECT_EQ(outlines.generateCalls, 0);
    ASSERT_EQ(polygon.GetPathCount(), 2u);
    ExpectPoints(polygon.GetPath(0), {{0, 0}, {1, 0}, {1, 1}});
    ExpectPoints(polygon.GetPath(1), {{2, 2}, {3, 2}, {3, 3}, {2, 3}});
    ExpectExact(polygon);

    polygon.GenerateFromSprite(sprite, Vector2f(0, 0.5f), 0.5f, 10, true);
    ExpectPoints(polygon.GetPath(0), {{0, 0.5f}, {1, 0.5f}, {1, 1.5f}});

    // Without a custom shape the outline is generated with the caller's settings.
    sprite.physicsShape.clear();
    polygon.GenerateFromSprite(sprite, Vector2f(-1, 0), 0.25f, 33, false);
    EXPECT_EQ(outlines.generateCalls, 1);
    EXPECT_EQ(outlines.lastDetail, 0.25f);
    EXPECT_EQ(outlines.lastTolerance, 33);
    EXPECT_FALSE(outlines.lastHoles);
    EXPECT_EQ(outlines.lastFlags, 0);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ExpectPoints(polygon.GetPath(0), {{6, 7}, {7, 7}, {7, 8}});
    ExpectExact(polygon);
}
