#include "Runtime/Objects/GameObjects/BatchDelete.h"
#include "Runtime/Objects/GameObjects/GameObjectSubtreeWalk.h"
#include "Runtime/Objects/GameObjects/Tests/ComponentRulesTestSupport.h"
#include "Runtime/Objects/IObjectStore.h"

#include <algorithm>

using namespace rulestest;
using Names = std::vector<std::string>;

namespace
{
// The order of unregistration: "<game object>" or "<game object>.<class>".
Names& Freed()
{
    static Names freed;
    return freed;
}

void RecordFreed(void*, Object* sender, int32_t kind)
{
    if (kind != kWillDestroyEvent)
        return;
    if (sender->IsDerivedFrom(Component::s_Type))
    {
        auto* component = static_cast<Component*>(sender);
        GameObject* owner = component->GetGameObjectPtr();
        Freed().push_back(std::string(owner != nullptr ? owner->GetName() : "?") + "." + sender->GetType()->name);
    }
    else
    {
        Freed().push_back(sender->GetName());
    }
}

void WatchSubtree(GameObject& gameObject)
{
    WalkGameObjectSubtree(
        gameObject,
        [](GameObject& current, uint32_t&)
        {
            current.AddEvent(RecordFreed, nullptr);
            for (const ComponentPair& pair : current.GetComponentList())
                pair.component->AddEvent(RecordFreed, nullptr);
            return true;
        },
        [](GameObject&, uint32_t) {});
}

// Records which ids were made unpersistent while their objects were still registered.
class RecordingStore : public IObjectStore
{
public:
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override { return InstanceIDToObject(id); }
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID id, UnpersistKind kind) override
    {
        Object* object = InstanceIDToObject(id);
        unpersisted.push_back({id, kind, object != nullptr});
        if (object != nullptr)
            object->SetIsPersistent(false);
    }
    void InstanceIDToFileReference(InstanceID, FileReference& reference) override { reference = FileReference(); }
    void FileReferenceToInstanceID(const FileReference&, InstanceID& id) override { id = 0; }

    struct Call
    {
        InstanceID id;
        UnpersistKind kind;
        bool wasLive;
    };
    std::vector<Call> unpersisted;
};

class ObjectDestructionTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        Freed().clear();
        s_Target = nullptr;
    }
    void TearDown() override
    {
        SetDisallowedOperationFlags(0);
        InterfaceSlot<IObjectStore>::Set(nullptr);
        ComponentRulesTest::TearDown();
    }

    static bool Alive(InstanceID id) { return InstanceIDToObject(id) != nullptr; }
    static std::string RemovalError(Component& component, const TypeRecord* replacement = nullptr)
    {
        EngineString error("old text");
        bool allowed = CanRemoveComponent(component, replacement, &error);
        EXPECT_EQ(allowed, error.empty());
        return error.c_str();
    }

    static inline GameObject* s_Target = nullptr;
};

TEST_F(ObjectDestructionTest, RequiredComponentCannotBeRemovedUnlessReplaceable)
{
    GameObject* gameObject = MakeObject("X");
    Component* joint = Add(*gameObject, "HingeJoint");
    Component* rigidbody = gameObject->GetComponentAtIndex(1);
    ASSERT_EQ(rigidbody->GetType(), &g_RigidbodyTypeRecord);
    EXPECT_EQ(RemovalError(*rigidbody), "Can't remove Rigidbody because HingeJoint depends on it");

    CoreLogCapture log;
    InstanceID id = rigidbody->GetInstanceID();
    DestroyObjectImmediate(rigidbody);
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(TextsOf(log), (Names{"Can't remove Rigidbody because HingeJoint depends on it"}));

    // A second Rigidbody could take over.
    Component* second = gameObject->AddComponentUnchecked(g_RigidbodyTypeRecord);
    EXPECT_EQ(RemovalError(*rigidbody), "");
    DestroyObjectImmediate(second);
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody", "HingeJoint"}));

    // Physics skips the check.
    DestroyObjectImmediate(rigidbody, true);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "HingeJoint"}));
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), joint);
}

TEST_F(ObjectDestructionTest, DependentsAreExactClassesListedInOrder)
{
    GameObject* audio = MakeObject("A");
    Component* source = Add(*audio, "AudioSource");
    ASSERT_NE(Add(*audio, "AudioEchoFilter"), nullptr);
    // The filter requires the abstract base, which only an exact requirement would hold.
    DestroyObjectImmediate(source);
    EXPECT_EQ(ClassesOf(*audio), (Names{"Transform", "AudioEchoFilter"}));

    GameObject* physics = MakeObject("P");
    ASSERT_NE(Add(*physics, "HingeJoint"), nullptr);
    ASSERT_NE(Add(*physics, "ConstantForce"), nullptr);
    EXPECT_EQ(RemovalError(*physics->GetComponentAtIndex(1)),
              "Can't remove Rigidbody because HingeJoint, ConstantForce depends on it");
}

TEST_F(ObjectDestructionTest, ScriptRequirementsCountAsDependents)
{
    FakeClass* rigidbodyClass = MakeClass("Rigidbody", nullptr, &g_RigidbodyTypeRecord);
    FakeClass* special = MakeClass("SpecialBody", rigidbodyClass, &g_BoxColliderTypeRecord);
    FakeClass* helper = MakeClass("Helper");
    MakeScript(helper);
    FakeClass* mover = MakeClass("Mover");
    mover->required = {rigidbodyClass, helper};
    MakeScript(mover);

    GameObject* gameObject = MakeObject("X");
    ASSERT_NE(AddComponent(*gameObject, &FakeMonoBehaviour::s_Type, mover, nullptr), nullptr);
    ASSERT_EQ(ClassesOf(*gameObject), (Names{"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}));
    Component* rigidbody = gameObject->GetComponentAtIndex(1);
    Component* helperBehaviour = gameObject->GetComponentAtIndex(2);

    EXPECT_EQ(RemovalError(*rigidbody), "Can't remove Rigidbody because Mover (Script) depends on it");
    EXPECT_EQ(RemovalError(*helperBehaviour), "Can't remove Helper (Script) because Mover (Script) depends on it");
    // A replacement whose managed class derives from the required one lifts it; an unrelated one does not.
    EXPECT_EQ(RemovalError(*rigidbody, &g_BoxColliderTypeRecord), "");
    EXPECT_EQ(RemovalError(*rigidbody, &g_AudioSourceTypeRecord),
              "Can't remove Rigidbody because Mover (Script) depends on it");
    (void)special;
    gameObject->AddComponentUnchecked(g_RigidbodyTypeRecord);
    EXPECT_EQ(RemovalError(*rigidbody), "");
}

TEST_F(ObjectDestructionTest, RefusalsAreLoggedAndChangeNothing)
{
    GameObject* gameObject = MakeObject("X");
    Component* collider = Add(*gameObject, "BoxCollider");
    Component* transform = gameObject->GetComponentAtIndex(0);
    GameObject* rectObject = CreateGameObject("R", {"RectTransform"});
    Component* rect = rectObject->GetComponentAtIndex(0);
    GameObject* dying = MakeObject("D");
    Component* dyingCollider = Add(*dying, "BoxCollider");
    dying->WillDestroyGameObject();

    const std::string transformMessage = "Can't destroy Transform component of 'X'. If you want to destroy the game "
                                         "object, please call 'Destroy' on the game object instead. Destroying the "
                                         "transform component is not allowed.";
    auto replaceMessage = [](const char* className, const char* objectName)
    {
        return std::string("Can't destroy ") + className + " component of '" + objectName +
               "'. If you want to destroy the game object, please call 'Destroy' on the game object instead. "
               "Destroying the " +
               className + " component is not allowed.";
    };
    const std::string multiple =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    struct Case
    {
        Object* object;
        bool skip;
        uint32_t flags;
        std::string message;
    };
    const Case cases[] = {
        {collider, false, kDisallowImmediateDestruction,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {gameObject, false, kDisallowImmediateDestruction,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {transform, false, 0, transformMessage},
        {transform, true, 0, replaceMessage("Transform", "X")},
        {rect, false, 0, replaceMessage("RectTransform", "R")},
        {rect, true, 0, replaceMessage("RectTransform", "R")},
        {dyingCollider, false, 0, multiple},
        {dying, false, 0, multiple},
    };
    for (const Case& c : cases)
    {
        InstanceID id = c.object->GetInstanceID();
        SetDisallowedOperationFlags(c.flags);
        CoreLogCapture log;
        DestroyObjectImmediate(c.object, c.skip);
        SetDisallowedOperationFlags(0);
        EXPECT_EQ(TextsOf(log), (Names{c.message}));
        EXPECT_TRUE(Alive(id)) << c.message;
    }
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform", "BoxCollider"}));
}

TEST_F(ObjectDestructionTest, ScriptsMayNotDestroyProtectedObjects)
{
    EXPECT_TRUE(CheckObjectMayBeDestroyed(nullptr));
    GameObject* gameObject = MakeObject("Keep");
    EXPECT_TRUE(CheckObjectMayBeDestroyed(gameObject));
    gameObject->SetHideFlags(64);
    CoreLogCapture log;
    EXPECT_FALSE(CheckObjectMayBeDestroyed(gameObject));
    EXPECT_EQ(TextsOf(log), (Names{"Destroying object \"Keep\" is not allowed at this time."}));
}

TEST_F(ObjectDestructionTest, RemovedComponentIsDeactivatedToldAndTakenOut)
{
    GameObject* gameObject = MakeObject("X");
    gotest::RecordingComponent* first = AddRecording(*gameObject, "first");
    gotest::RecordingComponent* second = AddRecording(*gameObject, "second");
    Trace().clear();
    gotest::Messages().clear();
    DestroyObjectImmediate(first);
    EXPECT_EQ(Trace(), (Names{"deactivate first 1", "before destroy first"}));
    EXPECT_EQ(gotest::Messages(), (Names{"removed first to second detached"}));
    EXPECT_EQ(gameObject->GetComponentCount(), 2u);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), second);
}

TEST_F(ObjectDestructionTest, ComponentDestroyedByItsOwnDeactivationIsLeftAlone)
{
    GameObject* gameObject = MakeObject("X");
    gotest::RecordingComponent* component = AddRecording(*gameObject, "self");
    component->onDeactivate = [](gotest::RecordingComponent& self)
    {
        self.onDeactivate = nullptr;
        DestroyObjectImmediate(&self);
    };
    Trace().clear();
    DestroyObjectImmediate(component);
    EXPECT_EQ(ClassesOf(*gameObject), (Names{"Transform"}));
    // Once from the inner call only.
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "before destroy self"), 1);
}

TEST_F(ObjectDestructionTest, HierarchyIsFreedChildrenFirstInOneLockHold)
{
    GameObject* grandparent = MakeNode("grandparent", nullptr);
    GameObject* parent = MakeNode("parent", grandparent);
    for (const char* name : {"child1", "child2"})
    {
        GameObject* child = MakeNode(name, parent);
        AddRecording(*child, "a");
        AddRecording(*child, "b");
    }
    AddRecording(*parent, "a");
    AddRecording(*parent, "b");
    grandparent->Activate();
    RecordingStore store;
    InterfaceSlot<IObjectStore>::Set(&store);
    parent->GetComponentAtIndex(1)->SetIsPersistent(true);
    parent->SetIsPersistent(true);
    InstanceID persistentComponent = parent->GetComponentAtIndex(1)->GetInstanceID();
    InstanceID parentID = parent->GetInstanceID();
    WatchSubtree(*parent);
    gotest::Messages().clear();

    uint32_t flushes = GetBatchDeleteFlushCount();
    DestroyObjectImmediate(parent);
    EXPECT_EQ(GetBatchDeleteFlushCount() - flushes, 1u);
    EXPECT_EQ(Freed(), (Names{"child1.Transform", "child1.RecordingComponent", "child1.RecordingComponent", "child1",
                              "child2.Transform", "child2.RecordingComponent", "child2.RecordingComponent", "child2",
                              "parent.Transform", "parent.RecordingComponent", "parent.RecordingComponent", "parent"}));
    ASSERT_EQ(store.unpersisted.size(), 2u);
    EXPECT_EQ(store.unpersisted[0].id, persistentComponent);
    EXPECT_EQ(store.unpersisted[1].id, parentID);
    for (const RecordingStore::Call& call : store.unpersisted)
    {
        EXPECT_EQ(call.kind, UnpersistKind::kDestroy);
        EXPECT_TRUE(call.wasLive);
    }
    EXPECT_EQ(grandparent->GetTransform()->GetChildCount(), 0u);
    // Batched deletion tells no component of the removal of the others.
    EXPECT_TRUE(gotest::Messages().empty());
}

TEST_F(ObjectDestructionTest, LargeHierarchyTakesOneLockHoldPer256Objects)
{
    GameObject* root = MakeNode("root", nullptr);
    for (int i = 0; i < 299; ++i)
        MakeNode("child", root);
    // 2 + 299 * 2 = 600 objects.
    uint32_t flushes = GetBatchDeleteFlushCount();
    DestroyObjectImmediate(root);
    EXPECT_EQ(GetBatchDeleteFlushCount() - flushes, 3u);
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(GameObject::s_Type, live, false);
    EXPECT_TRUE(live.empty());
}

TEST_F(ObjectDestructionTest, DestructionFromItsOwnPassKeepsTheObjectInItsParent)
{
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* gameObject = MakeNode("X", parent);
    gotest::RecordingComponent* component = AddRecording(*gameObject, "hook");
    parent->Activate();
    s_Target = gameObject;
    component->onDeactivate = [](gotest::RecordingComponent& self)
    {
        self.onDeactivate = nullptr;
        DestroyGameObjectHierarchy(*s_Target);
    };
    InstanceID id = gameObject->GetInstanceID();
    CoreLogCapture log;
    gameObject->SetActive(false);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    ASSERT_EQ(parent->GetTransform()->GetChildCount(), 1u);
    EXPECT_EQ(parent->GetTransform()->GetChild(0), gameObject->GetTransform());
    EXPECT_FALSE(gameObject->IsBeingDestroyed());
}

TEST_F(ObjectDestructionTest, ChildInsideAPassSurvivesAsASceneRoot)
{
    Scene scene;
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* child = MakeNode("child", parent);
    GameObject* grandchild = MakeNode("grandchild", child);
    GameObject* sibling = MakeNode("sibling", parent);
    scenes.sceneOfRoot[parent->GetTransform()] = &scene;
    gotest::RecordingComponent* hook = AddRecording(*child, "hook");
    parent->Activate();
    s_Target = parent;
    hook->onDeactivate = [](gotest::RecordingComponent& self)
    {
        self.onDeactivate = nullptr;
        DestroyObjectImmediate(s_Target);
    };
    InstanceID parentID = parent->GetInstanceID();
    InstanceID siblingID = sibling->GetInstanceID();
    CoreLogCapture log;
    child->SetActive(false);

    EXPECT_FALSE(Alive(parentID));
    EXPECT_FALSE(Alive(siblingID));
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    TransformBase* childTransform = child->GetTransform();
    EXPECT_EQ(childTransform->GetParent(), nullptr);
    EXPECT_EQ(scenes.GetScene(*childTransform), &scene);
    ASSERT_EQ(childTransform->GetChildCount(), 1u);
    EXPECT_EQ(childTransform->GetChild(0), grandchild->GetTransform());
    EXPECT_FALSE(grandchild->IsBeingDestroyed());
    EXPECT_FALSE(child->IsBeingDestroyed());
}

TEST_F(ObjectDestructionTest, TransformChildrenGoAndTheTransformStays)
{
    GameObject* parent = MakeNode("parent", nullptr);
    InstanceID first = MakeNode("a", parent)->GetInstanceID();
    InstanceID second = MakeNode("b", MakeNode("c", parent))->GetInstanceID();
    DestroyTransformChildren(*parent->GetTransform());
    EXPECT_FALSE(Alive(first));
    EXPECT_FALSE(Alive(second));
    EXPECT_EQ(parent->GetTransform()->GetChildCount(), 0u);
    EXPECT_EQ(parent->GetComponentCount(), 1u);
}

TEST_F(ObjectDestructionTest, DeletionWithoutStoreFreesChildrenFirst)
{
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* child = MakeNode("child", parent);
    AddRecording(*child, "a");
    WatchSubtree(*parent);
    RecordingStore store;
    InterfaceSlot<IObjectStore>::Set(&store);
    child->SetIsPersistent(true);
    DeleteHierarchyWithoutStore(*parent);
    EXPECT_EQ(Freed(), (Names{"child.Transform", "child.RecordingComponent", "child", "parent.Transform", "parent"}));
    EXPECT_TRUE(store.unpersisted.empty());
}
} // namespace
