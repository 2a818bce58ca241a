#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using transformtest::HierarchyPtr;
using transformtest::MakeBareHierarchy;
using transformtest::TransformTest;

namespace
{
std::vector<std::pair<int, std::vector<int32_t>>>& Calls()
{
    static std::vector<std::pair<int, std::vector<int32_t>>> calls;
    return calls;
}

template <int kSystem>
void Record(const TransformHandle* handles, int32_t count)
{
    std::vector<int32_t> nodes;
    for (int32_t i = 0; i < count; ++i)
        nodes.push_back(handles[i].index);
    Calls().emplace_back(kSystem, nodes);
}

void Ignore(const TransformHandle*, int32_t) {}

class TransformHierarchyChangeDispatchTest : public testing::Test
{
protected:
    void SetUp() override { Calls().clear(); }
    TransformHierarchyChangeDispatch dispatch;
};
} // namespace

TEST_F(TransformHierarchyChangeDispatchTest, ThirtyOneSlotsThenAnError)
{
    for (int32_t i = 0; i < 31; ++i)
        EXPECT_EQ(dispatch.RegisterSystem(1, Ignore), i);
    CoreLogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(1, Ignore), -1);
    EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u);

    int32_t three = 3;
    dispatch.UnregisterSystem(three);
    EXPECT_EQ(three, -1);
    EXPECT_FALSE(dispatch.IsSystemRegistered(3));
    EXPECT_TRUE(dispatch.IsSystemRegistered(4));
    EXPECT_FALSE(dispatch.IsSystemRegistered(31));
    EXPECT_FALSE(dispatch.IsSystemRegistered(-1));
    EXPECT_EQ(dispatch.RegisterSystem(2, Ignore), 3);
}

TEST_F(TransformHierarchyChangeDispatchTest, AnEmptyEventMaskTakesNoSlot)
{
    CoreLogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(0, Ignore), -1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(dispatch.RegisterSystem(4, Ignore), 0);
    EXPECT_EQ(dispatch.RegisterSystem(8, Ignore), 1);
}

TEST_F(TransformHierarchyChangeDispatchTest, CallbacksGetOnlyWatchedNodesOfTheirEvents)
{
    // 0 -> {1 -> {2 -> {3}}, 4}
    HierarchyPtr h(MakeBareHierarchy({-1, 0, 1, 2, 0}));
    const int32_t moves =
        dispatch.RegisterSystem(kHierarchyEventParentChanged | kHierarchyEventHandlesChanged, Record<0>);
    const int32_t shapes = dispatch.RegisterSystem(kHierarchyEventChildrenChanged, Record<1>);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 3, moves, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 4, moves, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 0, shapes, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 2, shapes, true);
    EXPECT_TRUE(TransformHierarchyChangeDispatch::IsSystemInterested(*h, 2, shapes));
    EXPECT_FALSE(TransformHierarchyChangeDispatch::IsSystemInterested(*h, 1, shapes));

    // A leaf whose parent changed and that moved: one call for the system of 4 | 1.
    dispatch.NotifySubtree(*h, 3, kHierarchyEventParentChanged | kHierarchyEventHandlesChanged);
    EXPECT_EQ(Calls(), (std::vector<std::pair<int, std::vector<int32_t>>>{{0, {3}}}));

    Calls().clear();
    dispatch.NotifySubtree(*h, 0, kHierarchyEventHandlesChanged);
    dispatch.NotifyAncestors(*h, 3, kHierarchyEventChildrenChanged);
    EXPECT_EQ(Calls(), (std::vector<std::pair<int, std::vector<int32_t>>>{{0, {3, 4}}, {1, {2, 0}}}));

    // Nobody watches the ancestors of 4 for event 2 but node 0; nothing at all for event 8.
    Calls().clear();
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 0, shapes, false);
    dispatch.NotifyAncestors(*h, 4, kHierarchyEventChildrenChanged);
    dispatch.NotifySubtree(*h, 0, kHierarchyEventDestroyed);
    dispatch.NotifyAncestors(*h, -1, kHierarchyEventChildrenChanged);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TransformHierarchyChangeDispatchTest, AncestorsOfTheRootAreTheRootAlone)
{
    HierarchyPtr h(MakeBareHierarchy({-1, 0}));
    const int32_t system = dispatch.RegisterSystem(kHierarchyEventChildrenChanged, Record<0>);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 0, system, true);
    TransformHierarchyChangeDispatch::SetSystemInterested(*h, 1, system, true);
    dispatch.NotifyAncestors(*h, 0, kHierarchyEventChildrenChanged);
    EXPECT_EQ(Calls(), (std::vector<std::pair<int, std::vector<int32_t>>>{{0, {0}}}));
}

TEST_F(TransformHierarchyChangeDispatchTest, LargeSubtreesAreDeliveredWhole)
{
    // More pairs than the stack buffer holds.
    std::vector<int32_t> parents{-1};
    for (int32_t i = 1; i < 600; ++i)
        parents.push_back(0);
    HierarchyPtr h(MakeBareHierarchy(parents));
    const int32_t system = dispatch.RegisterSystem(kHierarchyEventDestroyed, Record<0>);
    for (int32_t i = 0; i < 600; ++i)
        TransformHierarchyChangeDispatch::SetSystemInterested(*h, i, system, true);
    dispatch.NotifySubtree(*h, 0, kHierarchyEventDestroyed);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].second.size(), 600u);
    EXPECT_EQ(Calls()[0].second.back(), 599);
}

TEST_F(TransformTest, BuildingAHierarchyTellsWatchersTheirHandlesChanged)
{
    Transform* root = MakeTransform("root");
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    Transform* c = MakeTransform("c");
    Link(*a, *root);
    Link(*c, *a);
    Link(*b, *root);
    root->m_LocalPosition = Vector3f(1, 2, 3);
    c->m_LocalScale = Vector3f(2, 2, 2);
    Build(*root);
    TransformHierarchy* first = root->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(first->capacity, 4u);
    EXPECT_EQ(root->GetHierarchyCount(), 4u);
    EXPECT_EQ(c->GetHierarchyHandle().index, 2);
    EXPECT_EQ(b->GetHierarchyHandle().index, 3);
    EXPECT_EQ(first->deepChildCount[1], 2u);
    EXPECT_EQ(first->parentIndices[2], 1);
    EXPECT_EQ(first->parentIndices[3], 0);
    EXPECT_EQ(c->GetTransformType(), 1);
    EXPECT_EQ(c->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(c->GetHasChanged());

    const int32_t system = HierarchyDispatch().RegisterSystem(kHierarchyEventHandlesChanged, Record<7>);
    c->SetHierarchySystemInterested(system, true);
    Calls().clear();
    // A second assembly keeps values and watchers.
    c->SetLocalPositionWithoutNotification(Vector3f(0, 0, 9));
    root->BuildHierarchy();
    EXPECT_NE(root->GetHierarchyHandle().hierarchy, first);
    EXPECT_EQ(c->GetLocalPosition(), Vector3f(0, 0, 9));
    EXPECT_EQ(Calls(), (std::vector<std::pair<int, std::vector<int32_t>>>{{7, {2}}}));

    root->DissolveHierarchy();
    EXPECT_FALSE(c->HasHierarchy());
    EXPECT_EQ(c->m_LocalPosition, Vector3f(0, 0, 9));
    int32_t handle = system;
    HierarchyDispatch().UnregisterSystem(handle);
}
