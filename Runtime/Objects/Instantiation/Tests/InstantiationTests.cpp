#include "Runtime/Objects/Instantiation/Instantiation.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectDestruction.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Transform/Tests/RectTransformTestSupport.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using transformtest::ReceivedChanges;
using transformtest::TransformTest;

// A component with two references and a value; it records its awake modes and can run test code there.
class Linker : public Component
{
public:
    Linker(MemoryLabel label, CreationMode mode) : Component(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    void AwakeAfterLoad(int32_t mode) override
    {
        awakeModes.push_back(mode);
        if (onAwake)
            onAwake(*this);
    }

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        Component::Serialize(transfer);
        transfer.Transfer(target, "m_Target");
        transfer.Transfer(other, "m_Other");
        transfer.Transfer(value, "m_Value");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    PPtr<Object> target;
    PPtr<Object> other;
    int32_t value = 0;
    std::vector<int32_t> awakeModes;
    static inline std::function<void(Linker&)> onAwake;
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Linker)

// An asset that refers to itself.
class TestMaterial : public NamedObject
{
public:
    TestMaterial(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        transfer.Transfer(self, "m_Self");
        transfer.Transfer(shininess, "m_Shininess");
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    PPtr<Object> self;
    float shininess = 0;
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TestMaterial)

void RegisterTestClasses()
{
    ClassRegistry::RegisterType(MakeTypeRegistration(Linker::s_Type, &Component::s_Type, "Linker", 1201,
                                                     DefaultObjectFactory<Linker>, sizeof(Linker)));
    ClassRegistry::RegisterType(MakeTypeRegistration(TestMaterial::s_Type, &NamedObject::s_Type, "TestMaterial", 1202,
                                                     DefaultObjectFactory<TestMaterial>, sizeof(TestMaterial)));
}

template <typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class InstantiationTest : public TransformTest
{
protected:
    void SetUp() override
    {
        transformtest::SetExtraTestClasses(RegisterTestClasses);
        TransformTest::SetUp();
        Linker::onAwake = nullptr;
    }
    void TearDown() override
    {
        Linker::onAwake = nullptr;
        TransformTest::TearDown();
        transformtest::SetExtraTestClasses(nullptr);
    }

    static GameObject& Owner(Transform& t) { return t.GetGameObject(); }
    static Linker* AddLinker(Transform& t)
    {
        Linker* linker = Make<Linker>();
        Owner(t).AddComponentInternal(linker);
        return linker;
    }
    static Linker* LinkerOf(Object* object)
    {
        GameObject* gameObject = object->IsDerivedFrom(GameObject::s_Type)
                                     ? static_cast<GameObject*>(object)
                                     : static_cast<Component*>(object)->GetGameObjectPtr();
        return static_cast<Linker*>(gameObject->FindComponentByType(Linker::s_Type));
    }
    static Transform* TransformOf(Object* object)
    {
        GameObject* gameObject = object->IsDerivedFrom(GameObject::s_Type)
                                     ? static_cast<GameObject*>(object)
                                     : static_cast<Component*>(object)->GetGameObjectPtr();
        return static_cast<Transform*>(gameObject->GetTransform());
    }
    // An assembled, active tree.
    static void Finish(Transform& root)
    {
        Build(root);
        Owner(root).Activate();
    }
    static uint32_t LiveObjectCount()
    {
        dynamic_array<Object*> live(kLabelTempAlloc);
        Object::FindObjectsOfType(Object::s_Type, live, false);
        return live.size();
    }
};

// outside -> root -> (child -> grandchild); the root's and the child's linkers point around the tree.
struct SourceTree
{
    Transform* outside;
    Transform* root;
    Transform* child;
    Transform* grandchild;
    Linker* rootLinker;
    Linker* childLinker;
    TestMaterial* material;
};

TEST_F(InstantiationTest, ReferencesInsideTheCopyPointAtCopiesAndOthersAreKept)
{
    SourceTree s{};
    s.outside = MakeTransform("Outside", true);
    s.root = MakeTransform("Root");
    s.child = MakeTransform("Child");
    s.grandchild = MakeTransform("Grandchild");
    Link(*s.root, *s.outside);
    Link(*s.child, *s.root);
    Link(*s.grandchild, *s.child);
    s.rootLinker = AddLinker(*s.root);
    s.childLinker = AddLinker(*s.child);
    s.material = Make<TestMaterial>();
    Finish(*s.outside);
    s.rootLinker->target = s.childLinker;
    s.rootLinker->other = s.material;
    s.rootLinker->value = 7;
    s.childLinker->target = &Owner(*s.root);
    s.childLinker->other = s.outside;
    s.childLinker->SetHideFlags(4);

    Object* copy = Instantiate(Owner(*s.root), Vector3f(1, 2, 3), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsDerivedFrom(GameObject::s_Type));
    GameObject& root = *static_cast<GameObject*>(copy);
    Transform& rootTransform = *TransformOf(copy);
    EXPECT_STREQ(root.GetName(), "Root(Clone)");
    EXPECT_EQ(rootTransform.GetParent(), nullptr);
    ExpectNear(rootTransform.GetPosition(), Vector3f(1, 2, 3));
    ASSERT_EQ(rootTransform.GetChildCount(), 1u);
    Transform& child = *rootTransform.GetChildTransform(0);
    EXPECT_STREQ(child.GetGameObject().GetName(), "Child");
    ASSERT_EQ(child.GetChildCount(), 1u);
    EXPECT_EQ(rootTransform.GetHierarchyCapacity(), 3u);
    EXPECT_EQ(transformtest::ChainNames(*rootTransform.GetHierarchyHandle().hierarchy), "Root(Clone) Child Grandchild");

    Linker* rootLinker = LinkerOf(&root);
    Linker* childLinker = LinkerOf(&child);
    ASSERT_NE(rootLinker, s.rootLinker);
    ASSERT_NE(childLinker, s.childLinker);
    EXPECT_EQ(rootLinker->GetGameObjectPtr(), &root);
    EXPECT_EQ(rootLinker->target.GetInstanceID(), childLinker->GetInstanceID());
    EXPECT_EQ(rootLinker->other.GetInstanceID(), s.material->GetInstanceID());
    EXPECT_EQ(rootLinker->value, 7);
    EXPECT_EQ(childLinker->target.GetInstanceID(), root.GetInstanceID());
    EXPECT_EQ(childLinker->other.GetInstanceID(), s.outside->GetInstanceID());
    EXPECT_EQ(childLinker->GetHideFlags(), 0u);
    EXPECT_EQ(rootLinker->awakeModes, std::vector<int32_t>{kInstantiateOrCreateFromCode});
    // The sources are untouched.
    EXPECT_EQ(s.rootLinker->target.GetInstanceID(), s.childLinker->GetInstanceID());
    EXPECT_EQ(s.outside->GetChildCount(), 1u);
}

TEST_F(InstantiationTest, CopyingAComponentCopiesItsSubtreeOnly)
{
    Transform* top = MakeTransform("Top");
    Transform* middle = MakeTransform("Middle");
    Transform* bottom = MakeTransform("Bottom");
    Link(*middle, *top);
    Link(*bottom, *middle);
    Linker* linker = AddLinker(*middle);
    Finish(*top);

    Object* copy = Instantiate(*linker, Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), &Linker::s_Type);
    EXPECT_NE(copy, linker);
    Transform& copied = *TransformOf(copy);
    EXPECT_STREQ(copied.GetGameObject().GetName(), "Middle(Clone)");
    EXPECT_EQ(copied.GetParent(), nullptr);
    ASSERT_EQ(copied.GetChildCount(), 1u);
    EXPECT_STREQ(copied.GetChildTransform(0)->GetGameObject().GetName(), "Bottom");

    Object* transformCopy = Instantiate(*middle, Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(transformCopy, nullptr);
    EXPECT_EQ(transformCopy, TransformOf(transformCopy));
    EXPECT_NE(transformCopy, middle);
}

TEST_F(InstantiationTest, NamesAppendCloneEachTime)
{
    Transform* cube = MakeTransform("Cube");
    Finish(*cube);
    Object* first = Instantiate(Owner(*cube), Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Cube(Clone)");
    Object* second = CloneObject(*first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Cube(Clone)(Clone)");
    EXPECT_STREQ(cube->GetGameObject().GetName(), "Cube");
}

TEST_F(InstantiationTest, AnAssetIsCopiedAloneWithItsSelfReferenceRedirected)
{
    TestMaterial* material = Make<TestMaterial>();
    material->SetName("Mat");
    material->self = material;
    material->shininess = 0.5f;
    material->SetHideFlags(2);
    const uint32_t before = LiveObjectCount();

    Object* copy = CloneObject(*material);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), &TestMaterial::s_Type);
    TestMaterial& cloned = *static_cast<TestMaterial*>(copy);
    EXPECT_EQ(LiveObjectCount(), before + 1);
    EXPECT_STREQ(cloned.GetName(), "Mat(Clone)");
    EXPECT_EQ(cloned.self.GetInstanceID(), cloned.GetInstanceID());
    EXPECT_EQ(cloned.shininess, 0.5f);
    EXPECT_EQ(cloned.GetHideFlags(), 0u);
    EXPECT_EQ(material->self.GetInstanceID(), material->GetInstanceID());
}

TEST_F(InstantiationTest, AnInactiveSourceGivesAnInactiveCopy)
{
    Transform* source = MakeTransform("Off");
    AddLinker(*source);
    Build(*source);
    ASSERT_FALSE(Owner(*source).IsSelfActive());

    Object* copy = Instantiate(Owner(*source), Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    GameObject& gameObject = *static_cast<GameObject*>(copy);
    EXPECT_FALSE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_FALSE(gameObject.GetActiveListNode().IsLinked());
}

TEST_F(InstantiationTest, UnderAParentTheCopyIsTheLastChildAndTheParentIsTold)
{
    Transform* parent = MakeTransform("Parent", true);
    Transform* existing = MakeTransform("Existing");
    Link(*existing, *parent);
    Finish(*parent);
    parent->SetLocalPosition(Vector3f(10, 0, 0));
    Transform* source = MakeTransform("Source");
    Transform* sourceChild = MakeTransform("SourceChild");
    Link(*sourceChild, *source);
    Finish(*source);
    ReceivedChanges().clear();

    Object* copy = InstantiateWithParent(Owner(*source), *parent, Vector3f(1, 2, 3), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    Transform& copied = *TransformOf(copy);
    EXPECT_EQ(copied.GetParent(), parent);
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(parent->GetChild(1), &copied);
    ExpectNear(copied.GetPosition(), Vector3f(1, 2, 3));
    ExpectNear(copied.GetLocalPosition(), Vector3f(-9, 2, 3));
    TransformHierarchy& h = *parent->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(h.GetNodeCount(), 4u);
    EXPECT_EQ(transformtest::ChainNames(h), "Parent Existing Source(Clone) SourceChild");
    EXPECT_EQ(h.parentIndices[copied.GetChildTransform(0)->GetNodeIndex()], copied.GetNodeIndex());
    size_t told = 0;
    for (const auto& change : ReceivedChanges())
        told += change.first == "children changed Parent";
    EXPECT_EQ(told, 1u);
}

TEST_F(InstantiationTest, ACopyUnderItsOwnParentSurvivesTheGrowthOfTheirHierarchy)
{
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child");
    Transform* grandchild = MakeTransform("Grandchild");
    Link(*child, *parent);
    Link(*grandchild, *child);
    Finish(*parent);
    // The hierarchy is exactly full: the copy's nodes need a new block.
    ASSERT_EQ(parent->GetHierarchyCapacity(), 3u);
    child->SetLocalPosition(Vector3f(0, 1, 0));

    Object* copy = InstantiateWithParent(Owner(*child), *parent, Vector3f(4, 0, 0), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    Transform& copied = *TransformOf(copy);
    TransformHierarchy& h = *parent->GetHierarchyHandle().hierarchy;
    EXPECT_EQ(copied.GetHierarchyHandle().hierarchy, &h);
    EXPECT_EQ(transformtest::ChainNames(h), "Parent Child Grandchild Child(Clone) Grandchild");
    ASSERT_EQ(copied.GetChildCount(), 1u);
    Transform& copiedGrandchild = *copied.GetChildTransform(0);
    EXPECT_EQ(copiedGrandchild.GetParent(), &copied);
    EXPECT_EQ(h.parentIndices[copiedGrandchild.GetNodeIndex()], copied.GetNodeIndex());
    EXPECT_EQ(h.deepChildCount[0], 5u);
    ExpectNear(copied.GetPosition(), Vector3f(4, 0, 0));
    ExpectNear(child->GetPosition(), Vector3f(0, 1, 0));
}

TEST_F(InstantiationTest, AParentBeingDestroyedIsRefusedAndTheCopyIsARoot)
{
    Transform* parent = MakeTransform("Parent", true);
    Finish(*parent);
    Transform* source = MakeTransform("Source");
    Finish(*source);
    Owner(*parent).WillDestroyGameObject();
    ReceivedChanges().clear();
    CoreLogCapture log;

    Object* copy = InstantiateWithParent(Owner(*source), *parent, Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TransformOf(copy)->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(log.Count("Cannot instantiate objects with a parent which is being destroyed. New object will be "
                        "created without a parent."),
              1u);
    EXPECT_TRUE(ReceivedChanges().empty());
}

struct PlacementCase
{
    bool worldPositionStays;
    Vector3f local;
    Vector3f world;
    Vector3f lossyScale;
};

TEST_F(InstantiationTest, CloneWithParentKeepsLocalOrWorldPlacement)
{
    // Parent at (10, 0, 0) with scale 2; the source a root at (1, 2, 3).
    const PlacementCase cases[] = {
        {false, Vector3f(1, 2, 3), Vector3f(12, 4, 6), Vector3f(2, 2, 2)},
        {true, Vector3f(-4.5f, 1, 1.5f), Vector3f(1, 2, 3), Vector3f(1, 1, 1)},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.worldPositionStays);
        Transform* parent = MakeTransform("Parent");
        Finish(*parent);
        parent->SetLocalPosition(Vector3f(10, 0, 0));
        parent->SetLocalScale(Vector3f(2, 2, 2));
        Transform* source = MakeTransform("Source");
        Finish(*source);
        source->SetLocalPosition(Vector3f(1, 2, 3));

        Object* copy = CloneObjectWithParent(Owner(*source), *parent, c.worldPositionStays);
        ASSERT_NE(copy, nullptr);
        Transform& copied = *TransformOf(copy);
        EXPECT_EQ(copied.GetParent(), parent);
        ExpectNear(copied.GetLocalPosition(), c.local);
        ExpectNear(copied.GetPosition(), c.world);
        ExpectNear(copied.GetLossyScale(), c.lossyScale);
    }
}

TEST_F(InstantiationTest, AGameObjectWithoutTransformIsRefusedBeforeAnythingIsMade)
{
    GameObject* bare = Make<GameObject>();
    bare->Reset();
    bare->SetName("Bare");
    const uint32_t before = LiveObjectCount();
    CoreLogCapture log;

    EXPECT_EQ(Instantiate(*bare, Vector3f(0, 0, 0), Quaternionf::identity), nullptr);
    EXPECT_EQ(CloneObject(*bare), nullptr);
    EXPECT_EQ(LiveObjectCount(), before);
    EXPECT_EQ(log.Count("'Bare'"), 2u);
}

TEST_F(InstantiationTest, ObjectsDestroyedByAwakeCodeAreNotUsedAfterwards)
{
    Transform* parent = MakeTransform("Parent", true);
    Finish(*parent);
    Transform* source = MakeTransform("Source");
    AddLinker(*source);
    Finish(*source);
    const InstanceID parentID = Owner(*parent).GetInstanceID();

    // The copy's awake destroys the copy itself.
    Linker::onAwake = [](Linker& linker) { DestroyObjectImmediate(linker.GetGameObjectPtr()); };
    EXPECT_EQ(Instantiate(Owner(*source), Vector3f(0, 0, 0), Quaternionf::identity), nullptr);
    EXPECT_EQ(CloneObject(*source), nullptr);

    // The copy's awake destroys the parent: no message reaches it, the copy survives.
    Linker::onAwake = [parentID](Linker&)
    {
        Linker::onAwake = nullptr;
        DestroyObjectImmediate(InstanceIDToObject(parentID));
    };
    ReceivedChanges().clear();
    Object* copy = InstantiateWithParent(Owner(*source), *parent, Vector3f(0, 0, 0), Quaternionf::identity);
    EXPECT_EQ(InstanceIDToObject(parentID), nullptr);
    EXPECT_EQ(copy, nullptr); // destroyed with its parent
    for (const auto& change : ReceivedChanges())
        EXPECT_NE(change.first, "children changed Parent");
}
} // namespace

namespace
{
using RectInstantiationTest = transformtest::RectTransformTest;

TEST_F(RectInstantiationTest, ARectTransformCopyKeepsItsLayoutAndTakesThePosition)
{
    RectTransform* panel = MakeRect("Panel");
    Layout(*panel, Vector2f(0.2f, 0.25f), Vector2f(0.8f, 0.75f), Vector2f(10, 20), Vector2f(0.3f, 0.6f),
           Vector2f(3, 4));
    Build(*panel);
    panel->GetGameObject().Activate();

    Object* copy = Instantiate(panel->GetGameObject(), Vector3f(5, 6, 0), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    RectTransform* rect = AsRectTransform(static_cast<GameObject*>(copy)->GetTransform());
    ASSERT_NE(rect, nullptr);
    ASSERT_NE(rect, panel);
    EXPECT_EQ(rect->m_AnchorMin, panel->m_AnchorMin);
    EXPECT_EQ(rect->m_AnchorMax, panel->m_AnchorMax);
    EXPECT_EQ(rect->m_SizeDelta, panel->m_SizeDelta);
    EXPECT_EQ(rect->m_Pivot, panel->m_Pivot);
    ExpectNear(rect->GetPosition(), Vector3f(5, 6, 0));
    ExpectNear(panel->GetPosition(), Vector3f(3, 4, 0));
}
} // namespace
