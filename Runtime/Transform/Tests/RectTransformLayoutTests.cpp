#include "Runtime/Transform/Tests/RectTransformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using transformtest::ExpectRect;
using transformtest::ReceivedChanges;
using transformtest::RectTransformTest;
using Changes = std::vector<std::pair<std::string, uint32_t>>;

namespace
{
void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class RectTransformLayoutTest : public RectTransformTest
{
protected:
    // A rect transform under a default root rect (-50, -50, 100, 100), both assembled and clean.
    RectTransform* ChildOfDefaultRoot(const char* name = "child", bool listen = false)
    {
        root = MakeRect("root", true);
        RectTransform* child = MakeRect(name, listen);
        Link(*child, *root);
        Build(*root);
        root->GetRect();
        child->GetRect();
        ReceivedChanges().clear();
        return child;
    }
    RectTransform* root = nullptr;
};
} // namespace

TEST_F(RectTransformLayoutTest, WithoutARectParentTheAnchorsMeetAtTheParentsOrigin)
{
    for (bool plainParent : {false, true})
    {
        SCOPED_TRACE(plainParent ? "under a plain transform" : "without parent");
        RectTransform* rect = MakeRect("rect");
        if (plainParent)
        {
            Transform* parent = MakeTransform("plain");
            Link(*rect, *parent);
            Build(*parent);
        }
        else
        {
            Build(*rect);
        }
        rect->SetLocalPositionWithoutNotification(Vector3f(7, 8, 3));
        EXPECT_TRUE(rect->IsRectDirty());
        ExpectRect(rect->GetRect(), Rectf(-50, -50, 100, 100));
        EXPECT_FALSE(rect->IsRectDirty());
        // The layout owns x and y; z stays.
        EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 3));
    }
}

TEST_F(RectTransformLayoutTest, TheRectFollowsAnchorsSizePivotAndOffset)
{
    struct Case
    {
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchoredPosition;
        Rectf rect;
        Vector2f localPosition;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-50, -50, 100, 100}, {0, 0}},
        {{0, 0}, {1, 1}, {-20, -20}, {0.5f, 0.5f}, {0, 0}, {-40, -40, 80, 80}, {0, 0}},
        // Anchors at the parent's lower-left corner, the pivot at the own lower-left corner.
        {{0, 0}, {0, 0}, {10, 10}, {0, 0}, {5, 5}, {0, 0, 10, 10}, {-45, -45}},
        // A horizontal span of half the parent, the pivot at the lower right.
        {{0.25f, 0.5f}, {0.75f, 0.5f}, {0, 20}, {1, 0}, {0, 0}, {-50, 0, 50, 20}, {25, 0}},
        {{1, 1}, {1, 1}, {20, 10}, {0.5f, 0.5f}, {-10, -5}, {-10, -5, 20, 10}, {40, 45}},
    };
    for (const Case& c : cases)
    {
        RectTransform* child = ChildOfDefaultRoot();
        child->SetLocalPositionWithoutNotification(Vector3f(1, 1, -2));
        Layout(*child, c.anchorMin, c.anchorMax, c.sizeDelta, c.pivot, c.anchoredPosition);
        ExpectRect(child->GetRect(), c.rect);
        ExpectVector(child->GetLocalPosition(), Vector3f(c.localPosition.x, c.localPosition.y, -2));
        // Reading the rect updates without messages.
        EXPECT_TRUE(ReceivedChanges().empty());
    }
}

TEST_F(RectTransformLayoutTest, AReadOfADirtyChildBringsItsParentUpToDateFirst)
{
    RectTransform* child = ChildOfDefaultRoot();
    Layout(*child, {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f});
    root->m_SizeDelta = Vector2f(200, 40);
    root->SetRectDirty();
    ExpectRect(child->GetRect(), Rectf(-100, -20, 200, 40));
    EXPECT_FALSE(root->IsRectDirty());
    ExpectRect(root->GetRect(), Rectf(-100, -20, 200, 40));
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(RectTransformLayoutTest, MovingAParentMovesTheChildOnlyThroughTheParentsPosition)
{
    RectTransform* parent = ChildOfDefaultRoot("parent", true);
    RectTransform* child = MakeRect("child", true);
    Layout(*child, {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f});
    Link(*child, *parent);
    Build(*root);
    child->GetRect();
    ReceivedChanges().clear();

    parent->SetLayoutValue(RectTransformField::AnchoredPosition, Vector2f(10, 0));
    EXPECT_EQ(parent->GetLocalPosition(), Vector3f(10, 0, 0));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(0, 0, 0));
    ExpectVector(child->GetPosition(), Vector3f(10, 0, 0));
    // The layout's own move (0x101), inherited by the child (0x111); no rect changed.
    EXPECT_EQ(ReceivedChanges(), (Changes{{"parent", 0x101}, {"child", 0x111}}));

    // A size change reaches the stretched child; its message comes before the parent's.
    ReceivedChanges().clear();
    parent->SetLayoutValue(RectTransformField::SizeDelta, Vector2f(120, 100));
    ExpectRect(child->GetRect(), Rectf(-60, -50, 120, 100));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"dimensions child", 0}, {"dimensions parent", 0}}));

    // An approximately equal value is not stored and sends nothing.
    ReceivedChanges().clear();
    const float nearby = std::nextafter(120.0f, 200.0f);
    parent->SetLayoutValue(RectTransformField::SizeDelta, Vector2f(nearby, 100));
    EXPECT_EQ(parent->m_SizeDelta.x, 120.0f);
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(RectTransformLayoutTest, AChildWhoseRectStaysStopsThePropagation)
{
    RectTransform* child = ChildOfDefaultRoot("child", true);
    RectTransform* grandchild = MakeRect("grandchild", true);
    Layout(*grandchild, {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f});
    Link(*grandchild, *child);
    Build(*root);
    grandchild->GetRect();
    ReceivedChanges().clear();

    // The child's anchors sit at the root's pivot: a larger root moves and resizes nothing below it.
    root->SetLayoutValue(RectTransformField::SizeDelta, Vector2f(300, 300));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"dimensions root", 0}}));

    ReceivedChanges().clear();
    child->SetLayoutValue(RectTransformField::SizeDelta, Vector2f(50, 50));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"dimensions grandchild", 0}, {"dimensions child", 0}}));
    ExpectRect(grandchild->GetRect(), Rectf(-25, -25, 50, 50));
}

TEST_F(RectTransformLayoutTest, AGivenRectIsStoredOnlyWhenItDiffers)
{
    RectTransform* child = ChildOfDefaultRoot("child", true);
    Layout(*child, {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f});
    const Rectf cached = root->GetRect();

    root->UpdateRect(true, &cached);
    EXPECT_TRUE(ReceivedChanges().empty());
    // The child was not updated.
    EXPECT_TRUE(child->IsRectDirty());

    root->SetLocalPositionWithoutNotification(Vector3f(4, 4, 0));
    const Rectf given(-10, -10, 20, 20);
    root->UpdateRect(true, &given);
    ExpectRect(root->GetRect(), given);
    // The local position is not touched by a given rect.
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(4, 4, 0));
    EXPECT_FALSE(child->IsRectDirty());
    ExpectRect(child->GetRect(), given);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"dimensions child", 0}, {"dimensions root", 0}}));
}

TEST_F(RectTransformLayoutTest, ANonFiniteLayoutCountsAsAChangeOnEveryUpdate)
{
    RectTransform* child = ChildOfDefaultRoot("child", true);
    child->m_SizeDelta = Vector2f(std::numeric_limits<float>::quiet_NaN(), 10);
    child->UpdateRect(true, nullptr);
    child->UpdateRect(true, nullptr);
    EXPECT_EQ(Received("dimensions"), (Changes{{"dimensions child", 0}, {"dimensions child", 0}}));
}

TEST_F(RectTransformLayoutTest, AnOrdinaryMoveBecomesAnAnchoredPositionChange)
{
    RectTransform* child = ChildOfDefaultRoot("child", true);
    child->SetLocalPosition(child->GetLocalPosition() + Vector3f(5, 0, 0));
    EXPECT_EQ(child->m_AnchoredPosition, Vector2f(5, 0));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(5, 0, 0));
    ExpectRect(child->GetRect(), Rectf(-50, -50, 100, 100));
    EXPECT_TRUE(Received("dimensions").empty());
}

TEST_F(RectTransformLayoutTest, TheHandlerReadsTheChangeBits)
{
    struct Case
    {
        uint32_t changes;
        bool pending;
        float anchoredX;
        float localX;
        // 100: the rect was not updated; 80: it was.
        float rectWidth;
        bool dimensionsMessage;
    };
    const Case cases[] = {
        // Adjusts the anchored position without update or message.
        {0x21, false, 3, 3, 100, false},
        // Moves of the layout itself and sibling reorders are ignored, as are rotations.
        {0x101, false, 0, 3, 100, false},
        {0x201, false, 0, 3, 100, false},
        {0x2, false, 0, 3, 100, false},
        // A move: the anchored position follows and the layout updates with messages.
        {0x1, false, 3, 3, 80, true},
        // A new parent updates the layout, which takes the local position back to the pivot.
        {0x80, false, 0, 0, 80, true},
        // A pending position is put back on the pivot first, so the move is dropped.
        {0x1, true, 0, 0, 100, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "changes 0x" << std::hex << c.changes << (c.pending ? " pending" : ""));
        RectTransform* child = ChildOfDefaultRoot("child", true);
        child->SetLocalPositionWithoutNotification(Vector3f(3, 0, 0));
        // Stored without marking the rect dirty: only an update shows it.
        child->m_SizeDelta = Vector2f(80, 80);
        child->SetPositionPending(c.pending);
        child->HandleTransformChanged(c.changes);
        EXPECT_EQ(child->m_AnchoredPosition, Vector2f(c.anchoredX, 0));
        EXPECT_EQ(child->GetLocalPosition().x, c.localX);
        if (c.pending)
            EXPECT_FALSE(child->IsPositionPending());
        EXPECT_EQ(child->GetRect().width, c.rectWidth);
        EXPECT_EQ(Received("dimensions").size(), c.dimensionsMessage ? 1u : 0u);
        if (c.changes == 0x21)
            EXPECT_TRUE(ReceivedChanges().empty());
    }
}

TEST(RectTransformApproximateEquality, SignAndTenStepsOfTheBitPattern)
{
    auto stepped = [](float value, uint32_t steps)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bits += steps;
        std::memcpy(&value, &bits, 4);
        return value;
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        float a, b;
        bool equal;
    };
    const Case cases[] = {
        {1.0f, stepped(1.0f, 10), true},
        {1.0f, stepped(1.0f, 11), false},
        {stepped(-3.0f, 10), -3.0f, true},
        {0.0f, -0.0f, true},
        // Different signs: only +0 and -0 meet, however close the values are.
        {tiny, -tiny, false},
        {1.0f, -1.0f, false},
        {0.0f, stepped(0.0f, 10), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RectTransformApproximatelyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(RectTransformApproximatelyEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST_F(RectTransformLayoutTest, ReparentingKeepsWorldPositionAndSize)
{
    RectTransform* from = ChildOfDefaultRoot("from");
    Layout(*from, {0, 0}, {0, 0}, {40, 20}, {0.5f, 0.5f}, {30, 10});
    RectTransform* to = MakeRect("to");
    Layout(*to, {0, 0}, {1, 1}, {-50, -50}, {0.5f, 0.5f}, {20, -10});
    // Stretched over the 40 by 20 of its parent: 10 by 10.
    RectTransform* moved = MakeRect("moved", true);
    Layout(*moved, {0, 0}, {1, 1}, {-30, -10}, {0.5f, 0.5f}, {3, 4});
    Link(*moved, *from);
    Link(*to, *root);
    Build(*root);
    to->GetRect();
    to->SetLocalScale(Vector3f(2, 2, 1));
    moved->GetRect();
    const Vector3f before = moved->GetPosition();
    const Vector2f anchoredBefore = moved->m_AnchoredPosition;

    ASSERT_TRUE(moved->SetParent(to, kKeepWorldPlacement));
    ExpectVector(moved->GetPosition(), before);
    EXPECT_NEAR(moved->GetRect().width, 10, 1e-4f);
    EXPECT_NEAR(moved->GetRect().height, 10, 1e-4f);
    // The new parent is 50 by 50: the size delta absorbs the difference.
    EXPECT_NEAR(moved->m_SizeDelta.x, 10 - 50, 1e-4f);
    EXPECT_NEAR(moved->m_SizeDelta.y, 10 - 50, 1e-4f);
    EXPECT_NE(moved->m_AnchoredPosition, anchoredBefore);
    EXPECT_FALSE(moved->IsRectDirty());
}

TEST_F(RectTransformLayoutTest, CaptureBringsADirtyRectUpToDateWithoutMessages)
{
    RectTransform* child = ChildOfDefaultRoot("child", true);
    child->m_SizeDelta = Vector2f(12, 30);
    child->m_AnchoredPosition = Vector2f(6, 0);
    child->SetRectDirty();
    Vector3f position;
    Vector2f size;
    child->CapturePlacement(position, size);
    EXPECT_EQ(size, Vector2f(12, 30));
    EXPECT_EQ(position, Vector3f(6, 0, 0));
    EXPECT_FALSE(child->IsRectDirty());
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(RectTransformLayoutTest, CornersAndTheInertDrivenProperties)
{
    RectTransform* rect = MakeRect("rect");
    Layout(*rect, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0}, {5, 0});
    Build(*rect);
    rect->GetRect();
    rect->SetLocalScale(Vector3f(2, 2, 2));
    Vector3f corners[4];
    rect->GetLocalCorners(corners);
    const Vector3f local[4] = {{0, 0, 0}, {0, 20, 0}, {40, 20, 0}, {40, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], local[i]) << i;
    rect->GetWorldCorners(corners);
    const Vector3f world[4] = {{5, 0, 0}, {5, 40, 0}, {85, 40, 0}, {85, 0, 0}};
    for (int i = 0; i < 4; ++i)
        ExpectVector(corners[i], world[i]);

    rect->SetDrivenProperties(0xFFFFFFFFu);
    rect->SetDrivenByObject(rect);
    EXPECT_EQ(rect->GetDrivenProperties(), 0u);
    EXPECT_EQ(rect->GetDrivenByObject(), nullptr);
}
