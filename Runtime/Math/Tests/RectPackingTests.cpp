#include <gtest/gtest.h>

#include "Runtime/Math/Geometry/RectPacking.h"
#include "Tests/Support/CoreLogCapture.h"

#include <cmath>
#include <limits>

namespace
{
RectPackNode MakePage(float width, float height)
{
    return RectPackNode(0.0f, 0.0f, width, height, kRectPackEdgesAll);
}

dynamic_array<Vector2f> Sizes(std::initializer_list<Vector2f> sizes)
{
    dynamic_array<Vector2f> out(kLabelDefault);
    for (const Vector2f& s : sizes)
        out.push_back(s);
    return out;
}

struct Packed
{
    dynamic_array<Vector2f> positions{kLabelDefault};
    dynamic_array<int32_t> pages{kLabelDefault};
    int32_t pageCount = -1;
};

// Every rectangle lies inside its page and no two on one page overlap.
void ExpectDisjointInPages(const dynamic_array<Vector2f>& sizes, const Packed& packed, float pageW, float pageH)
{
    for (uint32_t i = 0; i < sizes.size(); ++i)
    {
        const Vector2f& p = packed.positions[i];
        EXPECT_GE(p.x, 0.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.x + sizes[i].x, pageW + 1e-3f) << i;
        EXPECT_LE(p.y + sizes[i].y, pageH + 1e-3f) << i;
        EXPECT_LT(packed.pages[i], packed.pageCount);
        for (uint32_t j = i + 1; j < sizes.size(); ++j)
        {
            if (packed.pages[i] != packed.pages[j])
                continue;
            const Vector2f& q = packed.positions[j];
            const bool apart = p.x + sizes[i].x <= q.x || q.x + sizes[j].x <= p.x || p.y + sizes[i].y <= q.y ||
                               q.y + sizes[j].y <= p.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}
} // namespace

TEST(RectPackNode, ExactFitTakesTheRootWithoutSplitting)
{
    RectPackNode page = MakePage(64, 32);
    float w = 64, h = 32;
    EXPECT_EQ(RectPackNode::Insert(&page, w, h, 0, 0, false, false), &page);
    EXPECT_EQ(page.first, nullptr);
    EXPECT_TRUE(page.used);
    float w2 = 1, h2 = 1;
    EXPECT_EQ(RectPackNode::Insert(&page, w2, h2, 0, 0, false, false), nullptr);
}

TEST(RectPackNode, PaddingShrinksAtThePageEdge)
{
    // A rectangle as wide as the page still fits at the right edge despite the padding.
    RectPackNode page = MakePage(64, 64);
    float w = 64, h = 10;
    RectPackNode* placed = RectPackNode::Insert(&page, w, h, 2, 2, false, false);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 0.0f);
    EXPECT_EQ(placed->y, 0.0f);

    // Away from the right edge the padding applies: a 30-wide leaf refuses 30 with padding 2.
    RectPackNode inner(0, 0, 30, 30, kRectPackEdgeLeft | kRectPackEdgeBottom);
    float w2 = 30, h2 = 5;
    EXPECT_EQ(RectPackNode::Insert(&inner, w2, h2, 2, 2, false, false), nullptr);
}

TEST(RectPackNode, SplitsLowerPartFirstAndAlignsCuts)
{
    RectPackNode page = MakePage(64, 64);
    float w = 64, h = 16;
    ASSERT_NE(RectPackNode::Insert(&page, w, h, 0, 0, false, false), nullptr);
    ASSERT_NE(page.first, nullptr);
    // Split across y: the lower part holds the rectangle, the upper part is the rest.
    EXPECT_EQ(page.first->height, 16.0f);
    EXPECT_EQ(page.second->y, 16.0f);
    EXPECT_EQ(page.second->height, 48.0f);
    EXPECT_EQ(page.first->edgeFlags, kRectPackEdgeLeft | kRectPackEdgeRight | kRectPackEdgeBottom);
    EXPECT_EQ(page.second->edgeFlags, kRectPackEdgeLeft | kRectPackEdgeRight | kRectPackEdgeTop);

    float w2 = 20, h2 = 20;
    RectPackNode* second = RectPackNode::Insert(&page, w2, h2, 0, 0, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 0.0f);
    EXPECT_EQ(second->y, 16.0f);

    // Align-to-4: a 10-pixel rectangle with padding 1 cuts at 12.
    RectPackNode aligned = MakePage(64, 64);
    float w3 = 10, h3 = 10;
    ASSERT_NE(RectPackNode::Insert(&aligned, w3, h3, 1, 1, true, false), nullptr);
    EXPECT_EQ(aligned.first->height, 12.0f);
    EXPECT_EQ(aligned.first->first->width, 12.0f);

    // A rounded-up cut that reaches the leaf's far side takes the leaf instead of splitting forever.
    RectPackNode leaf(0, 0, 15, 16, kRectPackEdgeLeft | kRectPackEdgeBottom);
    float w4 = 12, h4 = 12;
    EXPECT_EQ(RectPackNode::Insert(&leaf, w4, h4, 1, 1, true, false), &leaf);
}

TEST(RectPackNode, ShrinkToFitAndBadSizes)
{
    RectPackNode page = MakePage(32, 64);
    float w = 64, h = 64;
    ASSERT_NE(RectPackNode::Insert(&page, w, h, 0, 0, false, true), nullptr);
    EXPECT_EQ(w, 32.0f);
    EXPECT_EQ(h, 32.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector2f bad : {Vector2f(nan, 1), Vector2f(1, inf), Vector2f(-1, 1)})
    {
        RectPackNode fresh = MakePage(32, 32);
        EXPECT_EQ(RectPackNode::Insert(&fresh, bad.x, bad.y, 0, 0, false, true), nullptr);
        EXPECT_EQ(fresh.first, nullptr);
    }

    RectPackNode::Reset(&page);
    EXPECT_EQ(page.first, nullptr);
    EXPECT_FALSE(page.used);
    EXPECT_EQ(page.edgeFlags, 0);
}

TEST(PackRectsIntoPages, EdgeCases)
{
    Packed packed;
    dynamic_array<Vector2f> none(kLabelDefault);
    EXPECT_TRUE(PackRectsIntoPages(none, 64, 64, 1, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 0);

    dynamic_array<Vector2f> sizes = Sizes({{8, 8}});
    EXPECT_FALSE(PackRectsIntoPages(sizes, 64, 64, -1, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 0);
    EXPECT_FALSE(PackRectsIntoPages(sizes, -64, 64, 0, packed.positions, packed.pages, packed.pageCount));
    EXPECT_FALSE(PackRectsIntoPages(sizes, 64, 64, std::numeric_limits<float>::infinity(), packed.positions,
                                    packed.pages, packed.pageCount));

    const uint8_t cancelled = 1;
    EXPECT_FALSE(PackRectsIntoPages(sizes, 64, 64, 0, packed.positions, packed.pages, packed.pageCount, &cancelled));
    EXPECT_EQ(packed.pageCount, 0);

    // Larger than a page: one page, shrunk uniformly.
    dynamic_array<Vector2f> large = Sizes({{256, 128}});
    ASSERT_TRUE(PackRectsIntoPages(large, 64, 64, 0, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 1);
    EXPECT_EQ(large[0], Vector2f(64, 32));
    EXPECT_EQ(packed.positions[0], Vector2f(0, 0));

    // Zero sizes and exact fits.
    dynamic_array<Vector2f> exact = Sizes({{0, 0}, {64, 64}, {0, 5}, {64, 64}});
    ASSERT_TRUE(PackRectsIntoPages(exact, 64, 64, 0, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 2);
    EXPECT_EQ(packed.pages[1], 0);
    EXPECT_EQ(packed.pages[3], 1);
    ExpectDisjointInPages(exact, packed, 64, 64);

    // A non-finite size is refused with an error rather than looping over pages.
    CoreLogCapture capture;
    dynamic_array<Vector2f> bad = Sizes({{8, 8}, {std::numeric_limits<float>::quiet_NaN(), 4}});
    EXPECT_FALSE(PackRectsIntoPages(bad, 64, 64, 0, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 0);
    EXPECT_TRUE(capture.Contains("Rectangle packing failed"));
}

TEST(PackRectsIntoPages, SpreadsOverSeveralPagesInOrder)
{
    // Five half pages with padding: two per page, the fifth on a third page.
    dynamic_array<Vector2f> sizes = Sizes({{64, 30}, {64, 30}, {64, 30}, {64, 30}, {64, 30}});
    Packed packed;
    ASSERT_TRUE(PackRectsIntoPages(sizes, 64, 64, 2, packed.positions, packed.pages, packed.pageCount));
    EXPECT_EQ(packed.pageCount, 3);
    const int32_t expectedPages[5] = {0, 0, 1, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(packed.pages[i], expectedPages[i]) << i;
    EXPECT_EQ(packed.positions[1], Vector2f(0, 32));
    ExpectDisjointInPages(sizes, packed, 64, 64);

    // Many mixed sizes: everything placed, nothing overlapping.
    dynamic_array<Vector2f> mixed(kLabelDefault);
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float w = float(1 + (seed >> 8) % 40);
        seed = seed * 1664525u + 1013904223u;
        mixed.push_back(Vector2f(w, float(1 + (seed >> 8) % 40)));
    }
    ASSERT_TRUE(PackRectsIntoPages(mixed, 128, 128, 1, packed.positions, packed.pages, packed.pageCount));
    EXPECT_GE(packed.pageCount, 2);
    ExpectDisjointInPages(mixed, packed, 128, 128);
}
