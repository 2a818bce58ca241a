#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformPlacement.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformWorldMath.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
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
const char* const kActivatingMessage =
    "Cannot change GameObject hierarchy while activating or deactivating the parent.";

ChangeRecorder* RecorderOf(Transform& t)
{
    return static_cast<ChangeRecorder*>(t.GetGameObject().FindComponentByType(ChangeRecorder::s_Type));
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation up to sign.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

class TransformParentingTest : public TransformTest
{
protected:
    // A tree as loading leaves it: linked, then assembled.
    Transform* Tree(const char* name, std::initializer_list<Transform*> children, bool listen = false)
    {
        Transform* t = MakeTransform(name, listen);
        for (Transform* child : children)
            Link(*child, *t);
        return t;
    }
    static Transform* Built(Transform* root)
    {
        Build(*root);
        return root;
    }
};
} // namespace

TEST_F(TransformParentingTest, RefusalsAndTheCurrentFatherChangeNothing)
{
    Transform* a1 = MakeTransform("a1", true);
    Transform* a = Tree("a", {a1}, true);
    Transform* root = Built(Tree("root", {a}, true));
    TransformHierarchy* h = root->GetHierarchyHandle().hierarchy;
    ReceivedChanges().clear();
    EXPECT_TRUE(a->SetParent(root));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_FALSE(a->SetParent(a1));
    EXPECT_FALSE(root->SetParent(a1));
    EXPECT_TRUE(ReceivedChanges().empty());
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(a1->GetParent(), a);
    EXPECT_EQ(ChainNames(*h), "root a a1");
}

TEST_F(TransformParentingTest, AFatherOrParentBeingActivatedRefusesWithOneError)
{
    for (bool fromFather : {false, true})
    {
        Transform* t = MakeTransform("t");
        Transform* father = Built(Tree("father", {t}, true));
        Transform* other = Built(MakeTransform("other", true));
        father->GetGameObject().SetActive(true);
        other->GetGameObject().SetActive(true);
        // The parent whose components are being deactivated when the move is asked for.
        Transform* deactivated = fromFather ? father : other;
        bool result = true;
        RecorderOf(*deactivated)->onDeactivate = [&] { result = t->SetParent(other); };
        CoreLogCapture log;
        deactivated->GetGameObject().SetActive(false);
        EXPECT_FALSE(result);
        EXPECT_EQ(log.Count(kActivatingMessage), 1u);
        EXPECT_EQ(t->GetParent(), father);
        EXPECT_EQ(father->GetChildCount(), 1u);
        EXPECT_EQ(other->GetChildCount(), 0u);
    }
}

TEST_F(TransformParentingTest, AGameObjectBeingDestroyedCannotMove)
{
    Transform* t = Built(MakeTransform("t"));
    Transform* p = Built(MakeTransform("p"));
    p->GetGameObject().WillDestroyGameObject();
    EXPECT_FALSE(t->SetParent(p));
    EXPECT_FALSE(p->SetParent(t));
    EXPECT_EQ(p->GetChildCount(), 0u);
    EXPECT_EQ(t->GetChildCount(), 0u);
}

TEST_F(TransformParentingTest, MessagesOfAMoveArriveInOrder)
{
    Transform* a1 = MakeTransform("a1", true);
    Transform* a = Tree("a", {a1}, true);
    Transform* from = Built(Tree("from", {a}, true));
    Transform* to = Built(MakeTransform("to", true));
    ReceivedChanges().clear();
    EXPECT_TRUE(a->SetParent(to, kKeepLocalValues));
    EXPECT_EQ(ReceivedChanges(), (Changes{{"before parent changed a", 0},
                                          {"before parent changed a1", 0},
                                          {"a", 0x8B},
                                          {"a1", 0x9B},
                                          {"parent changed a", 0},
                                          {"parent changed a1", 0},
                                          {"children changed from", 0},
                                          {"children changed to", 0}}));
    TransformHierarchy& h = *to->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(ChainNames(h), "to a a1");
    EXPECT_EQ(a1->GetHierarchyHandle().hierarchy, &h);
    EXPECT_EQ(h.parentIndices[a->GetNodeIndex()], 0);
    EXPECT_EQ(h.parentIndices[a1->GetNodeIndex()], a->GetNodeIndex());
    EXPECT_EQ(from->GetHierarchyCount(), 1u);
    EXPECT_EQ(CountFreeSlots(*from->GetHierarchyHandle().hierarchy), 2u);
}

TEST_F(TransformParentingTest, LinksOnlyMovesNoNodeAndSendsNothing)
{
    Transform* a = MakeTransform("a", true);
    Transform* from = Built(Tree("from", {a}, true));
    Transform* to = Built(MakeTransform("to", true));
    const TransformHandle before = a->GetHierarchyHandle();
    ReceivedChanges().clear();
    EXPECT_TRUE(a->SetParent(to, kLinksOnly));
    EXPECT_TRUE(ReceivedChanges().empty());
    EXPECT_EQ(a->GetHierarchyHandle().hierarchy, before.hierarchy);
    EXPECT_EQ(a->GetNodeIndex(), before.index);
    EXPECT_EQ(a->GetParent(), to);
    EXPECT_EQ(to->GetChild(0), a);
    EXPECT_EQ(from->GetChildCount(), 0u);
}

TEST_F(TransformParentingTest, MovingInsideOneHierarchyRelinksWithoutCopying)
{
    Transform* a1 = MakeTransform("a1");
    Transform* a2 = MakeTransform("a2");
    Transform* a = Tree("a", {a1, a2});
    Transform* b = MakeTransform("b");
    Transform* root = Built(Tree("root", {a, b}));
    TransformHierarchy* h = root->GetHierarchyHandle().hierarchy;
    const int32_t node = a->GetNodeIndex();
    const int32_t system =
        HierarchyDispatch().RegisterSystem(kHierarchyEventParentChanged, [](const TransformHandle*, int32_t) {});
    a->SetParent(b);
    EXPECT_EQ(root->GetHierarchyHandle().hierarchy, h);
    EXPECT_EQ(a->GetNodeIndex(), node);
    EXPECT_EQ(h->capacity, 5u);
    EXPECT_EQ(ChainNames(*h), "root b a a1 a2");
    EXPECT_EQ(h->deepChildCount[b->GetNodeIndex()], 4u);
    EXPECT_EQ(h->deepChildCount[0], 5u);
    EXPECT_EQ(h->parentIndices[node], b->GetNodeIndex());
    HierarchyDispatch().UnregisterSystem(const_cast<int32_t&>(system));
}

TEST_F(TransformParentingTest, AFullTargetGrowsToTwiceTheNeed)
{
    Transform* c = MakeTransform("c");
    Transform* target = Built(Tree("target", {c}));
    target->SetHierarchyCapacity(4);
    EXPECT_EQ(target->GetHierarchyCapacity(), 4u);
    EXPECT_EQ(c->GetHierarchyHandle().hierarchy, target->GetHierarchyHandle().hierarchy);
    Transform* x1 = MakeTransform("x1");
    Transform* x2 = MakeTransform("x2");
    Transform* x = Built(Tree("x", {x1, x2}));
    EXPECT_TRUE(x->SetParent(target));
    EXPECT_EQ(target->GetHierarchyCapacity(), 10u);
    EXPECT_EQ(ChainNames(*target->GetHierarchyHandle().hierarchy), "target c x x1 x2");
    EXPECT_EQ(x2->GetHierarchyHandle().hierarchy, target->GetHierarchyHandle().hierarchy);

    // Reserving room doubles the need; a request below the node count is raised to it.
    target->ReserveHierarchyCapacity(5);
    EXPECT_EQ(target->GetHierarchyCapacity(), 10u);
    target->ReserveHierarchyCapacity(6);
    EXPECT_EQ(target->GetHierarchyCapacity(), 22u);
    target->SetHierarchyCapacity(1);
    EXPECT_EQ(target->GetHierarchyCapacity(), 5u);
    EXPECT_EQ(ChainNames(*target->GetHierarchyHandle().hierarchy), "target c x x1 x2");
}

TEST_F(TransformParentingTest, AChildMadeRootGetsAnExactHierarchyAndJoinsItsOldScene)
{
    Transform* a1 = MakeTransform("a1");
    Transform* a = Tree("a", {a1});
    Transform* root = Built(Tree("root", {a, MakeTransform("b"), MakeTransform("c")}));
    Scene scene, active;
    Scenes().active = &active;
    Scenes().AddSceneRoot(scene, *root);
    EXPECT_TRUE(a->SetParent(nullptr));
    EXPECT_EQ(a->GetHierarchyCapacity(), 2u);
    EXPECT_EQ(a->GetNodeIndex(), 0);
    EXPECT_EQ(a1->GetNodeIndex(), 1);
    EXPECT_EQ(a1->GetHierarchyHandle().hierarchy, a->GetHierarchyHandle().hierarchy);
    EXPECT_EQ(root->GetHierarchyCount(), 3u);
    EXPECT_EQ(scene.Roots(), (std::vector<Transform*>{root, a}));
    EXPECT_EQ(a->m_Scene, &scene);

    // Given a parent again, it leaves the root list.
    EXPECT_TRUE(a->SetParent(root));
    EXPECT_EQ(scene.Roots(), (std::vector<Transform*>{root}));
    EXPECT_EQ(a->m_Scene, nullptr);
    EXPECT_EQ(ChainNames(*root->GetHierarchyHandle().hierarchy), "root b c a a1");
}

TEST_F(TransformParentingTest, AHandlerMayGiveTheNewRootAFatherAgain)
{
    Transform* t = MakeTransform("t", true);
    Transform* father = Built(Tree("father", {t}));
    Transform* other = Built(MakeTransform("other"));
    Scene scene;
    Scenes().AddSceneRoot(scene, *father);
    bool once = true;
    RecorderOf(*t)->onParentChanged = [&]
    {
        if (std::exchange(once, false))
            t->SetParent(other);
    };
    EXPECT_TRUE(t->SetParent(nullptr));
    EXPECT_EQ(t->GetParent(), other);
    EXPECT_EQ(scene.Roots(), (std::vector<Transform*>{father}));
    EXPECT_EQ(ChainNames(*other->GetHierarchyHandle().hierarchy), "other t");
}

TEST_F(TransformParentingTest, KeepingWorldPlacementOrLocalValues)
{
    for (uint32_t flags : {kKeepWorldPlacement, kKeepLocalValues})
    {
        Transform* t = MakeTransform("t");
        Transform* from = Built(Tree("from", {t}));
        Transform* to = Built(MakeTransform("to"));
        from->SetLocalPositionRotationScale(Vector3f(1, 2, 3), NormalizeRotationSafe(Quaternionf(0.3f, 0.1f, 0, 1)),
                                            Vector3f(2, 2, 2));
        to->SetLocalPositionRotationScale(Vector3f(-4, 0, 1), NormalizeRotationSafe(Quaternionf(0, 1, 0, 1)),
                                          Vector3f(0.5f, 0.5f, 0.5f));
        t->SetLocalPositionRotationScale(Vector3f(1, 0, 0), NormalizeRotationSafe(Quaternionf(1, 0, 0, 3)),
                                         Vector3f(1, 3, 1));
        const Vector3f position = t->GetPosition();
        const Quaternionf rotation = t->GetRotation();
        const Vector3f lossy = t->GetLossyScale();
        const Vector3f localPosition = t->GetLocalPosition();
        const Vector3f localScale = t->GetLocalScale();
        EXPECT_TRUE(t->SetParent(to, flags));
        if (flags == kKeepWorldPlacement)
        {
            ExpectNear(t->GetPosition(), position, 1e-5f);
            ExpectSameRotation(t->GetRotation(), rotation, 1e-5f);
            ExpectNear(t->GetLossyScale(), lossy, 1e-5f);
        }
        else
        {
            EXPECT_EQ(t->GetLocalPosition(), localPosition);
            EXPECT_EQ(t->GetLocalScale(), localScale);
        }
    }
}

namespace
{
// A class of its own below RectTransform: re-parenting treats it as a plain transform.
class DerivedRectTransform : public RectTransform
{
public:
    DerivedRectTransform(MemoryLabel label, CreationMode mode) : RectTransform(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass()
    {
        ClassRegistry::RegisterType(MakeTypeRegistration(s_Type, &RectTransform::s_Type, "DerivedRectTransform", 1102,
                                                         DefaultObjectFactory<DerivedRectTransform>,
                                                         sizeof(DerivedRectTransform)));
    }
};

class RecordingPlacement : public IRectTransformPlacement
{
public:
    void CapturePlacement(Transform& transform, Vector3f& worldPosition, Vector2f& size) override
    {
        calls.push_back(std::string("capture ") + transform.GetName());
        worldPosition = Vector3f(5, 6, 7);
        size = Vector2f(8, 9);
    }
    void RestorePlacement(Transform& transform, const Vector3f& worldPosition, const Vector2f& size,
                          bool sendMessages) override
    {
        EXPECT_EQ(worldPosition, Vector3f(5, 6, 7));
        EXPECT_EQ(size, Vector2f(8, 9));
        EXPECT_TRUE(sendMessages);
        calls.push_back(std::string("restore ") + transform.GetName());
    }
    std::vector<std::string> calls;
};

class RectTransformParentingTest : public TransformParentingTest
{
protected:
    void SetUp() override
    {
        transformtest::SetExtraTestClasses(DerivedRectTransform::RegisterClass);
        TransformParentingTest::SetUp();
        InterfaceSlot<IRectTransformPlacement>::Set(&placement);
    }
    void TearDown() override
    {
        InterfaceSlot<IRectTransformPlacement>::Set(nullptr);
        TransformParentingTest::TearDown();
        transformtest::SetExtraTestClasses(nullptr);
    }
    static Transform* MakeRect(const char* name, const TypeRecord& type)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(&GameObject::s_Type, 0, kLabelBaseObject, kCreateDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* rect = static_cast<Transform*>(Object::Produce(&type, 0, kLabelBaseObject, kCreateDefault));
        rect->Reset();
        gameObject->AttachComponentRaw(rect);
        return rect;
    }
    RecordingPlacement placement;
};
} // namespace

TEST_F(RectTransformParentingTest, OnlyTheExactClassKeepsItsRectPlacement)
{
    Transform* rect = Built(MakeRect("rect", RectTransform::s_Type));
    Transform* derived = Built(MakeRect("derived", DerivedRectTransform::s_Type));
    Transform* plain = Built(MakeTransform("plain"));
    Transform* p = Built(MakeTransform("p"));
    ASSERT_EQ(rect->GetType(), &GetRectTransformTypeRecord());
    rect->SetParent(p, kKeepWorldPlacement);
    derived->SetParent(p, kKeepWorldPlacement);
    plain->SetParent(p, kKeepWorldPlacement);
    rect->SetParent(nullptr, kKeepLocalValues);
    EXPECT_EQ(placement.calls, (std::vector<std::string>{"capture rect", "restore rect", "capture rect"}));
}
