#include "Runtime/Objects/Messages/TransformMessages.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

using transformtest::ChainNames;
using transformtest::ChangeRecorder;
using transformtest::CountFreeSlots;
using transformtest::ReceivedChanges;
using transformtest::TransformTest;
using Changes = std::vector<std::pair<std::string, uint32_t>>;

namespace
{
std::vector<std::pair<int32_t, int32_t>>& HierarchyEvents()
{
    static std::vector<std::pair<int32_t, int32_t>> events;
    return events;
}

// (event, node) of every node a hierarchy system heard about.
template <int32_t kEvent>
void RecordEvent(const TransformHandle* handles, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        HierarchyEvents().emplace_back(kEvent, handles[i].index);
}

class TransformLifecycleTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        HierarchyEvents().clear();
    }
    // root(a(a1, a2), b), linked as a reader leaves it.
    void MakeFive(bool listen = false)
    {
        root = MakeTransform("root", listen);
        a = MakeTransform("a", listen);
        a1 = MakeTransform("a1", listen);
        a2 = MakeTransform("a2", listen);
        b = MakeTransform("b", listen);
        Link(*a, *root);
        Link(*a1, *a);
        Link(*a2, *a);
        Link(*b, *root);
    }
    Transform* root = nullptr;
    Transform* a = nullptr;
    Transform* a1 = nullptr;
    Transform* a2 = nullptr;
    Transform* b = nullptr;
};
} // namespace

TEST_F(TransformLifecycleTest, TheClassHasItsRowAndItsFactoryMakesADetachedTransform)
{
    EXPECT_EQ(GetCoreClassType("Transform"), &Transform::s_Type);
    EXPECT_STREQ(Transform::s_Type.name, "Transform");
    EXPECT_EQ(Transform::s_Type.persistentTypeID, 4);
    EXPECT_TRUE(Transform::s_Type.IsDerivedFrom(Component::s_Type));
    Object* made = Object::Produce(&Transform::s_Type, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(made, nullptr);
    Transform* t = static_cast<Transform*>(made);
    EXPECT_EQ(t->GetHierarchyHandle().hierarchy, nullptr);
    EXPECT_EQ(t->GetNodeIndex(), -1);
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_EQ(t->GetChildrenInternal().GetLabel(), t->GetMemoryLabel());
    EXPECT_EQ(t->m_SceneRootLink.owner, t);
    EXPECT_FALSE(t->m_SceneRootLink.IsInList());
    EXPECT_EQ(t->m_Scene, nullptr);
}

TEST_F(TransformLifecycleTest, TheFirstToAwakeAssemblesTheWholeLoadedTree)
{
    MakeFive(true);
    a2->m_LocalPosition = Vector3f(1, 2, 3);
    a2->AwakeAfterLoad(1);
    TransformHierarchy& h = *root->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(h.capacity, 5u);
    EXPECT_EQ(ChainNames(h), "root a a1 a2 b");
    const std::vector<std::pair<Transform*, uint32_t>> subtrees = {{root, 5}, {a, 3}, {a1, 1}, {a2, 1}, {b, 1}};
    for (const auto& [t, size] : subtrees)
    {
        EXPECT_EQ(t->GetHierarchyHandle().hierarchy, &h);
        EXPECT_EQ(h.deepChildCount[t->GetNodeIndex()], size) << t->GetName();
        EXPECT_EQ(t->CountSubtree(), size);
    }
    // A non-zero mode keeps the assembled values and reports nothing.
    EXPECT_EQ(a2->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(ReceivedChanges().empty());
    a2->SetLocalPositionWithoutNotification(Vector3f(7, 7, 7));
    a2->AwakeAfterLoad(1);
    EXPECT_EQ(a2->GetLocalPosition(), Vector3f(7, 7, 7));
    EXPECT_EQ(root->GetHierarchyHandle().hierarchy, &h);
    EXPECT_TRUE(ReceivedChanges().empty());
}

TEST_F(TransformLifecycleTest, AwakeOfCodeMadeTransformAppliesItsValuesAndReports0x10B)
{
    Transform* t = MakeTransform("t", true);
    t->m_LocalScale = Vector3f(2, 2, 2);
    t->AwakeAfterLoad(0);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"t", 0x10B}}));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(t->GetTransformType(), 1);
}

TEST_F(TransformLifecycleTest, ParentlessNonPersistentRootsJoinTheIntegratingElseTheActiveScene)
{
    Scene integrating, active;
    struct Case
    {
        Scene* integrating;
        Scene* active;
        bool persistent;
        bool child;
        Scene* expected;
    };
    const Case cases[] = {
        {&integrating, &active, false, false, &integrating}, {nullptr, &active, false, false, &active},
        {nullptr, nullptr, false, false, nullptr},           {&integrating, &active, true, false, nullptr},
        {&integrating, &active, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        Scenes().integrating = c.integrating;
        Scenes().active = c.active;
        Transform* t = MakeTransform("t");
        Transform* parent = MakeTransform("p");
        t->SetIsPersistent(c.persistent);
        if (c.child)
            Link(*t, *parent);
        t->AwakeAfterLoad(0);
        EXPECT_EQ(t->m_Scene, c.expected);
        EXPECT_EQ(t->m_SceneRootLink.IsInList(), c.expected != nullptr);
        if (c.child)
        {
            EXPECT_EQ(t->GetScene(), parent->m_Scene);
        }
        // A second awake does not link it twice.
        t->AwakeAfterLoad(1);
        if (c.expected != nullptr)
        {
            std::vector<Transform*> roots = c.expected->Roots();
            EXPECT_EQ(std::count(roots.begin(), roots.end(), t), 1);
        }
        t->CleanupBeforeDelete();
        EXPECT_FALSE(t->m_SceneRootLink.IsInList());
    }
    EXPECT_TRUE(integrating.Roots().empty());
    EXPECT_TRUE(active.Roots().empty());
}

TEST_F(TransformLifecycleTest, TreeQueries)
{
    MakeFive();
    Build(*root);
    Scene scene;
    Scenes().AddSceneRoot(scene, *root);
    EXPECT_EQ(root->GetDepth(), 0u);
    EXPECT_EQ(a2->GetDepth(), 2u);
    EXPECT_TRUE(Transform::IsChildOf(a2, a2));
    EXPECT_TRUE(Transform::IsChildOf(a2, root));
    EXPECT_FALSE(Transform::IsChildOf(a, a2));
    EXPECT_FALSE(Transform::IsChildOf(nullptr, root));
    EXPECT_EQ(a1->GetScene(), &scene);
    EXPECT_FALSE(a1->m_SceneRootLink.IsInList());
    EXPECT_EQ(a->GetLastDescendantIndex(), a2->GetNodeIndex());
    EXPECT_EQ(root->FindDescendantByName("a2"), a2);
    EXPECT_EQ(root->FindDescendantByName("root"), root);
    EXPECT_EQ(a->FindDescendantByName("b"), nullptr);
}

TEST_F(TransformLifecycleTest, AssemblyCutsFatherCyclesAndSkipsBadChildEntries)
{
    // x and y are each other's father; z's list holds null, a transform of another father and a repeat.
    Transform* x = MakeTransform("x");
    Transform* y = MakeTransform("y");
    Link(*y, *x);
    Link(*x, *y);
    Transform* z = MakeTransform("z");
    Transform* c = MakeTransform("c");
    Transform* foreign = MakeTransform("foreign");
    Transform* other = MakeTransform("other");
    Link(*c, *z);
    Link(*foreign, *other);
    dynamic_array<TransformBase*>& list = z->GetChildrenInternal();
    list.push_back(nullptr);
    list.push_back(foreign);
    list.push_back(c);

    // Counting follows the same rules without changing anything.
    EXPECT_EQ(z->CountSubtree(), 2u);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(x->CountSubtree(), 2u);

    CoreLogCapture log;
    x->BuildHierarchy();
    EXPECT_EQ(log.Count("BuildHierarchy: Transform parent links form a cycle"), 1u);
    TransformHierarchy& cycle = *x->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(cycle.GetNodeCount(), 2u);
    EXPECT_EQ(y->GetHierarchyHandle().hierarchy, &cycle);

    log.Clear();
    z->BuildHierarchy();
    EXPECT_EQ(log.Count("BuildHierarchy: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("BuildHierarchy: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("BuildHierarchy: Transform child is linked multiple times"), 1u);
    EXPECT_EQ(z->GetHierarchyCapacity(), 2u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(foreign->GetHierarchyHandle().hierarchy, nullptr);
}

TEST_F(TransformLifecycleTest, DeepChainsAreWalkedWithoutRecursion)
{
    constexpr uint32_t kDepth = 30000;
    Transform* top = MakeTransform("top", true);
    Transform* bottom = top;
    for (uint32_t i = 1; i < kDepth; ++i)
    {
        Transform* next = MakeTransform("n");
        Link(*next, *bottom);
        bottom = next;
    }
    EXPECT_EQ(top->CountSubtree(), kDepth);
    bottom->BuildHierarchy();
    EXPECT_EQ(top->GetHierarchyCount(), kDepth);
    EXPECT_EQ(bottom->GetNodeIndex(), int32_t(kDepth - 1));
    MessageData none;
    top->BroadcastMessage(g_TransformParentChangedMessage, none);
    EXPECT_EQ(ReceivedChanges(), (Changes{{"parent changed top", 0}}));
    EXPECT_EQ(top->FindDescendantByName("missing"), nullptr);
}

TEST_F(TransformLifecycleTest, SiblingIndexMovesTheSubtreeInListAndChain)
{
    MakeFive(true);
    Transform* c = MakeTransform("c", true);
    Link(*c, *root);
    Build(*root);
    TransformHierarchy& h = *root->GetHierarchyHandle().hierarchy;
    ASSERT_EQ(ChainNames(h), "root a a1 a2 b c");

    ReceivedChanges().clear();
    a->SetSiblingIndex(1, false);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(root->GetChild(1), a);
    EXPECT_EQ(ChainNames(h), "root b a a1 a2 c");
    EXPECT_EQ(h.deepChildCount[a->GetNodeIndex()], 3u);
    EXPECT_TRUE(ReceivedChanges().empty());

    for (int32_t last : {-1, INT_MAX})
    {
        b->SetSiblingIndex(0, false);
        a->SetSiblingIndex(last, false);
        EXPECT_EQ(a->GetSiblingIndex(), 2u);
        EXPECT_EQ(ChainNames(h), "root b c a a1 a2");
    }

    // Its own place: nothing at all.
    a->SetSiblingIndex(2, true);
    EXPECT_TRUE(ReceivedChanges().empty());

    a->SetSiblingIndex(0, true);
    EXPECT_EQ(ChainNames(h), "root a a1 a2 b c");
    EXPECT_EQ(ReceivedChanges(), (Changes{{"a", 0x200}, {"a1", 0x211}, {"a2", 0x211}, {"children changed root", 0}}));
}

TEST_F(TransformLifecycleTest, PlacingAfterASiblingAndReadingNeighbours)
{
    MakeFive();
    Transform* c = MakeTransform("c");
    Link(*c, *root);
    Build(*root);
    TransformHierarchy& h = *root->GetHierarchyHandle().hierarchy;
    a->PlaceAfterSibling(c, false);
    EXPECT_EQ(ChainNames(h), "root b c a a1 a2");
    EXPECT_EQ(a->GetPreviousSibling(), c);
    c->PlaceAfterSibling(nullptr, false);
    EXPECT_EQ(ChainNames(h), "root c b a a1 a2");
    EXPECT_EQ(c->GetPreviousSibling(), nullptr);
    // Not a sibling, or an ancestor: nothing.
    a->PlaceAfterSibling(a1, false);
    root->PlaceAfterSibling(a, false);
    EXPECT_EQ(ChainNames(h), "root c b a a1 a2");
    EXPECT_EQ(root->GetSiblingIndex(), 0u);
    EXPECT_EQ(a1->GetSiblingIndex(), 0u);
}

TEST_F(TransformLifecycleTest, DestroyingASubtreeFreesItsSlotsAndLowersItsAncestorsCounts)
{
    for (bool childrenFirst : {false, true})
    {
        MakeFive(true);
        Transform* top = MakeTransform("top", true);
        Link(*root, *top);
        Build(*top);
        TransformHierarchy& h = *top->GetHierarchyHandle().hierarchy;
        const int32_t system = HierarchyDispatch().RegisterSystem(kHierarchyEventDestroyed, RecordEvent<8>);
        a1->SetHierarchySystemInterested(system, true);
        const uint32_t freeBefore = CountFreeSlots(h);
        ReceivedChanges().clear();
        HierarchyEvents().clear();

        if (childrenFirst)
        {
            a1->RemoveFromParentOnDestroy(false);
            a2->RemoveFromParentOnDestroy(false);
        }
        a->RemoveFromParentOnDestroy(true);
        if (!childrenFirst)
        {
            a1->RemoveFromParentOnDestroy(false);
            a2->RemoveFromParentOnDestroy(false);
        }
        EXPECT_EQ(HierarchyEvents(), (std::vector<std::pair<int32_t, int32_t>>{{8, a1->GetNodeIndex()}}));
        EXPECT_EQ(CountFreeSlots(h), freeBefore + 3);
        EXPECT_EQ(h.GetNodeCount(), 3u);
        EXPECT_EQ(h.deepChildCount[root->GetNodeIndex()], 2u);
        EXPECT_EQ(ChainNames(h), "top root b");
        EXPECT_EQ(root->GetChildCount(), 1u);
        EXPECT_EQ(ReceivedChanges(), (Changes{{"children changed root", 0}}));
        HierarchyDispatch().UnregisterSystem(const_cast<int32_t&>(system));
    }
}
