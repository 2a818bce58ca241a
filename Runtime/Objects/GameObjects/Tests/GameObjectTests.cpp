#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/UnusedAssetScan.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gotest;
using Strings = std::vector<std::string>;

namespace
{
class GameObjectListTest : public GameObjectTest
{
};

struct RecordingScan : UnusedAssetScan
{
    void MarkReachable(InstanceID id) override { marked.push_back(id); }
    std::vector<InstanceID> marked;
};
} // namespace

TEST_F(GameObjectListTest, SetUpFillsTheGameObjectAndComponentRows)
{
    const TypeRecord* gameObjectType = FindTypeByPersistentId(1);
    const TypeRecord* componentType = FindTypeByPersistentId(2);
    ASSERT_EQ(gameObjectType, &GameObject::s_Type);
    ASSERT_EQ(componentType, &Component::s_Type);
    EXPECT_EQ(componentType, &g_ComponentTypeRecord);
    EXPECT_STREQ(gameObjectType->name, "GameObject");
    EXPECT_STREQ(componentType->nameSpace, "Velto");
    EXPECT_EQ(gameObjectType->base, GetCoreClassType("EditorExtension"));
    EXPECT_EQ(componentType->base, GetCoreClassType("EditorExtension"));
    dynamic_array<const char*> missing(kLabelTempAlloc);
    GetCoreClassesWithoutImplementation(missing);
    for (const char* name : missing)
    {
        EXPECT_STRNE(name, "GameObject");
        EXPECT_STRNE(name, "Component");
    }
    // Both classes are concrete; the active-list heads exist once the class is initialised.
    Object* component = Object::Produce(componentType, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(component, nullptr);
    EXPECT_STREQ(component->GetName(), "Component");
    ASSERT_NE(GetActiveGameObjectLists(), nullptr);
    EXPECT_EQ(GetActiveGameObjectLists()->tagged.next, &GetActiveGameObjectLists()->tagged);
}

TEST_F(GameObjectListTest, ANewGameObjectStartsInactiveWithNothingComputed)
{
    GameObject* gameObject = Make<GameObject>();
    EXPECT_EQ(gameObject->GetActiveCache(), kActiveNotComputed);
    EXPECT_EQ(gameObject->GetActivationState(), 0u);
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
    EXPECT_EQ(gameObject->GetTag(), 0u);
    EXPECT_FALSE(gameObject->IsSelfActive());
    EXPECT_EQ(gameObject->GetOwnCullSceneMask(), 0x8000000000000000ull);
    EXPECT_STREQ(gameObject->GetName(), "");
    EXPECT_FALSE(gameObject->GetActiveListNode().IsLinked());
    EXPECT_EQ(gameObject->GetActiveListNode().owner, gameObject);
    EXPECT_FALSE(gameObject->IsStatic());

    gameObject->SetLayer(7);
    gameObject->Reset();
    EXPECT_EQ(gameObject->GetLayer(), 0u);
}

TEST_F(GameObjectListTest, TypeLookupsCountDerivedClassesAndSkipNullEntries)
{
    GameObject* gameObject = MakeGameObject("ui");
    FakeRectTransform* rect = MakeRectTransform("rect");
    gameObject->AddComponentAtFront(rect);
    RecordingBehaviour* behaviour = AddBehaviour(*gameObject, "behaviour");

    EXPECT_EQ(gameObject->FindComponentByType(FakeTransform::s_Type), rect);
    EXPECT_EQ(gameObject->FindComponentByType(Component::s_Type), rect);
    EXPECT_EQ(gameObject->QueryComponentExactType(FakeTransform::s_Type), nullptr);
    EXPECT_EQ(gameObject->QueryComponentExactType(FakeRectTransform::s_Type), rect);
    EXPECT_EQ(gameObject->FindComponentByType(*GetCoreClassType("Behaviour")), behaviour);
    EXPECT_EQ(gameObject->GetTransform(), rect);
    EXPECT_EQ(gameObject->GetComponentIndex(behaviour), 1);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), behaviour);
    EXPECT_EQ(gameObject->GetComponentAtIndex(2), nullptr);

    // A read entry that named nothing is (0, null): the Object record must not find it.
    gameObject->GetComponentListInternal()[0] = ComponentPair{0, nullptr};
    EXPECT_EQ(gameObject->FindComponentByType(Object::s_Type), behaviour);
    EXPECT_EQ(gameObject->GetTransform(), nullptr);
}

TEST_F(GameObjectListTest, OnlyLayersZeroToThirtyOneAreTakenAndEachChangeIsSent)
{
    GameObject* gameObject = MakeGameObject("layered");
    AddRecording(*gameObject, "a");
    CoreLogCapture capture;

    gameObject->SetLayer(31);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(Messages(), Strings{"layers a"});

    gameObject->SetLayer(32);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(Messages().size(), 1u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text,
              "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    EXPECT_NE(capture.Lines()[0].mode & kLogModeError, 0u);
}

TEST_F(GameObjectListTest, ATagMovesAnActiveObjectBetweenTheListsAndLinksNothingWhileInactive)
{
    ActiveGameObjectLists& lists = *GetActiveGameObjectLists();
    GameObject* inactive = MakeGameObject("inactive");
    AddRecording(*inactive, "i");
    inactive->SetTag(5);
    EXPECT_EQ(inactive->GetTag(), 5u);
    EXPECT_FALSE(inactive->GetActiveListNode().IsLinked());
    EXPECT_EQ(Messages(), Strings{"layers i"});

    GameObject* first = MakeGameObject("first", true);
    GameObject* second = MakeGameObject("second", true);
    EXPECT_EQ(lists.untagged.next, &first->GetActiveListNode());
    EXPECT_EQ(lists.untagged.next->next, &second->GetActiveListNode());
    first->SetTag(2);
    EXPECT_EQ(lists.untagged.next, &second->GetActiveListNode());
    EXPECT_EQ(lists.tagged.next, &first->GetActiveListNode());
    EXPECT_EQ(lists.tagged.previous, &first->GetActiveListNode());
    first->SetTag(0);
    // Relinking appends: the walk meets objects in the order they were linked.
    EXPECT_EQ(lists.untagged.previous, &first->GetActiveListNode());
    EXPECT_EQ(lists.tagged.next, &lists.tagged);
}

TEST_F(GameObjectListTest, AddedComponentsAwakeWithModeZeroOnInactiveAndEightOnActiveObjects)
{
    GameObject* inactive = MakeGameObject("inactive");
    GameObject* active = MakeGameObject("active", true);
    active->SetHideFlags(3);
    Trace().clear();
    RecordingComponent* a = AddRecording(*inactive, "a");
    RecordingComponent* b = AddRecording(*active, "b");
    EXPECT_EQ(Trace(), (Strings{"awake a 0", "awake b 8"}));
    EXPECT_EQ(a->GetGameObjectPtr(), inactive);
    EXPECT_EQ(b->GetHideFlags(), 3u);

    // Raw attachment is for objects built by code: no awake, no hide flags.
    RecordingComponent* raw = Make<RecordingComponent>();
    active->AttachComponentRaw(raw);
    EXPECT_EQ(Trace().size(), 2u);
    EXPECT_EQ(raw->GetGameObjectPtr(), active);
    EXPECT_EQ(raw->GetHideFlags(), 0u);

    // The first Transform goes to the front.
    FakeTransform* transform = AddTransform(*active, "t");
    EXPECT_EQ(active->GetComponentAtIndex(0), transform);
    EXPECT_EQ(active->GetComponentAtIndex(1), b);
    EXPECT_EQ(active->GetComponentCount(), 3u);

    active->SetHideFlags(5);
    EXPECT_EQ(b->GetHideFlags(), 5u);
    EXPECT_EQ(transform->GetHideFlags(), 5u);
}

TEST_F(GameObjectListTest, RemovingTellsOnlyTheRemainingComponentsWithTheDetachedComponent)
{
    GameObject* gameObject = MakeGameObject("owner");
    RecordingComponent* a = AddRecording(*gameObject, "a");
    RecordingComponent* b = AddRecording(*gameObject, "b");
    RecordingComponent* c = AddRecording(*gameObject, "c");
    gameObject->RemoveComponentAtIndex(1);

    EXPECT_EQ(Messages(), (Strings{"removed b to a detached", "removed b to c detached"}));
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    ASSERT_EQ(gameObject->GetComponentCount(), 2u);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), a);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), c);
    // Not destroyed.
    EXPECT_EQ(GetInstanceIdMap().Find(b->GetInstanceID()), b);

    c->DetachFromGameObject();
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(c->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 1u);
}

TEST_F(GameObjectListTest, TheMaskNotifiesComponentsOnlyWhenItsValueChanges)
{
    GameObject* gameObject = MakeGameObject("masked");
    RecordingComponent* a = AddRecording(*gameObject, "a");
    EXPECT_TRUE(Trace() == Strings{"awake a 0"});
    a->mask = 4;
    RecordingComponent* b = AddRecording(*gameObject, "b");
    b->mask = 4;
    gameObject->RefreshMessageMask();
    Trace().clear();
    gameObject->RefreshMessageMask();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(gameObject->GetSupportedMessages(), 4u);

    b->mask = 0x10;
    gameObject->RefreshMessageMask();
    EXPECT_EQ(Trace(), (Strings{"mask a 20", "mask b 20"}));

    // Being destroyed: the mask stays 0 and nobody is told.
    Trace().clear();
    gameObject->WillDestroyGameObject();
    EXPECT_EQ(Trace(), (Strings{"before destroy a", "before destroy b"}));
    Trace().clear();
    gameObject->RefreshMessageMask();
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(GameObjectListTest, EnablingIsRefusedWithAWarningByComponentsWithoutASwitch)
{
    GameObject* gameObject = MakeGameObject("plain");
    RecordingComponent* plain = AddRecording(*gameObject, "plain");
    CoreLogCapture capture;
    plain->SetEnabled(false);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "Component of class 'RecordingComponent' does not support SetEnabled calls. Do "
                                       "not call SetEnabled on this class.");
    EXPECT_NE(capture.Lines()[0].mode & kLogModeWarning, 0u);
    EXPECT_FALSE(plain->HasEnabledState());
    EXPECT_TRUE(plain->GetEnabled());
}

TEST_F(GameObjectListTest, SwappingReEnablesOnlyEnabledBehaviours)
{
    GameObject* gameObject = MakeGameObject("swap");
    RecordingComponent* plain = AddRecording(*gameObject, "plain");
    RecordingBehaviour* on = AddBehaviour(*gameObject, "on");
    RecordingBehaviour* off = AddBehaviour(*gameObject, "off");
    off->enabled = false;
    Trace().clear();

    gameObject->SwapComponents(0, 1);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), on);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), plain);
    EXPECT_EQ(Trace(), (Strings{"disable on", "enable on"}));
    Trace().clear();
    gameObject->SwapComponents(1, 2);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), off);
    EXPECT_TRUE(Trace().empty());
    gameObject->SwapComponents(0, 9);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), on);
}

TEST_F(GameObjectListTest, AnIdStoredIntoTheListMustNameAComponent)
{
    GameObject* gameObject = MakeGameObject("listed");
    AddRecording(*gameObject, "a");
    AddRecording(*gameObject, "b");
    RecordingComponent* other = Make<RecordingComponent>();
    TestAsset* asset = Make<TestAsset>();

    gameObject->SetComponentFromInstanceID(0, other->GetInstanceID());
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), other);
    EXPECT_EQ(gameObject->GetComponentList()[0].typeIndex, int32_t(RecordingComponent::s_Type.runtimeTypeIndex));

    for (InstanceID id : {asset->GetInstanceID(), gameObject->GetInstanceID(), InstanceID(-999999), InstanceID(0)})
    {
        gameObject->SetComponentFromInstanceID(1, id);
        EXPECT_EQ(gameObject->GetComponentAtIndex(1), nullptr) << id;
        EXPECT_EQ(gameObject->GetComponentList()[1].typeIndex, -1) << id;
    }
}

TEST_F(GameObjectListTest, AComponentListsItselfWhenItsGameObjectDoesNot)
{
    GameObject* gameObject = MakeGameObject("repair");
    RecordingComponent* listed = AddRecording(*gameObject, "listed");
    RecordingComponent* stray = Make<RecordingComponent>();
    stray->tag = "stray";
    stray->SetGameObjectInternal(gameObject);
    Trace().clear();

    CoreLogCapture capture;
    listed->CheckConsistency();
    EXPECT_TRUE(capture.Lines().empty());
    stray->CheckConsistency();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text,
              "CheckConsistency: GameObject does not reference component RecordingComponent. Fixing.");
    EXPECT_EQ(gameObject->GetComponentIndex(stray), 1);
    EXPECT_EQ(Trace(), Strings{"awake stray 0"});

    Make<RecordingComponent>()->CheckConsistency();
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(GameObjectListTest, ComponentsNameTheirGameObjectAndForwardTheirMessages)
{
    GameObject* gameObject = MakeGameObject("named");
    RecordingComponent* a = AddRecording(*gameObject, "a");
    RecordingComponent* b = AddRecording(*gameObject, "b");
    EXPECT_STREQ(a->GetName(), "named");
    b->SetName("renamed");
    EXPECT_STREQ(gameObject->GetName(), "renamed");

    MessageData none;
    b->SendMessage(g_LayersChangedMessage, none);
    EXPECT_EQ(Messages(), (Strings{"layers a", "layers b"}));
    RecordingComponent* loose = Make<RecordingComponent>();
    loose->SendMessage(g_LayersChangedMessage, none);
    loose->SetName("ignored");
    EXPECT_STREQ(loose->GetName(), "RecordingComponent");
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(GameObjectListTest, CopiedPropertiesLeaveTheCopysActiveStateToBeComputed)
{
    GameObject* source = MakeGameObject("source", true);
    source->SetLayer(9);
    source->SetTag(3);
    GameObject* copy = MakeGameObject("copy");
    copy->IsActive();
    ASSERT_EQ(copy->GetActiveCache(), 0u);
    source->CopyBasicProperties(*copy);
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 3u);
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_EQ(copy->GetActiveCache(), kActiveNotComputed);
    EXPECT_TRUE(copy->IsActive());
}

TEST_F(GameObjectListTest, TheScanLearnsEveryComponentAndEachComponentsGameObject)
{
    GameObject* gameObject = MakeGameObject("scanned");
    RecordingComponent* a = AddRecording(*gameObject, "a");
    RecordingComponent* b = AddRecording(*gameObject, "b");
    RecordingScan scan;
    gameObject->MarkComponentsReachable(scan);
    b->MarkGameObjectReachable(scan);
    Make<RecordingComponent>()->MarkGameObjectReachable(scan);
    EXPECT_EQ(scan.marked,
              (std::vector<InstanceID>{a->GetInstanceID(), b->GetInstanceID(), gameObject->GetInstanceID()}));
}

TEST_F(GameObjectListTest, TheCullMaskComesFromTheRootsSceneAndAllBitsWithoutOne)
{
    Scene scene;
    scene.cullMask = 0x30;
    GameObject* root = MakeNode("root", nullptr);
    GameObject* child = MakeNode("child", root);
    EXPECT_EQ(child->GetCullSceneMask(), ~uint64_t(0));
    scenes.sceneOfRoot[root->GetTransform()] = &scene;
    EXPECT_EQ(child->GetCullSceneMask(), 0x30u);
    // Objects without a Transform exist: they answer as if in no scene.
    EXPECT_EQ(MakeGameObject("bare")->GetCullSceneMask(), ~uint64_t(0));
    InterfaceSlot<ISceneManager>::Set(nullptr);
    EXPECT_EQ(child->GetCullSceneMask(), ~uint64_t(0));
}

TEST_F(GameObjectListTest, SettingTheCullMaskTellsEveryDescendantBeforeItsParent)
{
    GameObject* root = MakeNode("root", nullptr);
    GameObject* left = MakeNode("left", root);
    GameObject* leaf = MakeNode("leaf", left);
    GameObject* right = MakeNode("right", root);
    for (GameObject* gameObject : {root, left, leaf, right})
        AddRecording(*gameObject, gameObject->GetName());
    root->SetCullSceneMaskRecursively(0x5);
    EXPECT_EQ(Messages(), (Strings{"cull leaf", "cull left", "cull right", "cull root"}));
    for (GameObject* gameObject : {root, left, leaf, right})
        EXPECT_EQ(gameObject->GetOwnCullSceneMask(), 0x5u);

    Messages().clear();
    GameObject* bare = MakeGameObject("bare");
    AddRecording(*bare, "bare");
    bare->SetCullSceneMaskRecursively(0x9);
    EXPECT_EQ(bare->GetOwnCullSceneMask(), 0x9u);
    EXPECT_EQ(Messages(), Strings{"cull bare"});
}

TEST_F(GameObjectListTest, ANewTransformTakesTheOldOnesPlaceWhereItIsListed)
{
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* gameObject = MakeNode("object", parent);
    GameObject* child = MakeNode("child", gameObject);
    GameObject* sibling = MakeNode("sibling", parent);
    RecordingComponent* first = AddRecording(*gameObject, "first");
    FakeTransform* old = static_cast<FakeTransform*>(gameObject->GetTransform());
    old->position = Vector3f(1, 2, 3);
    // Unrepaired data: the transform is not at index 0.
    dynamic_array<ComponentPair>& list = gameObject->GetComponentListInternal();
    std::swap(list[0], list[1]);
    InstanceID oldID = old->GetInstanceID();
    FakeRectTransform* rect = MakeRectTransform("rect");
    rect->position = Vector3f(1, 2, 3);
    Trace().clear();

    gameObject->ReplaceTransform(*rect);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), first);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), rect);
    EXPECT_EQ(gameObject->GetComponentList()[1].typeIndex, int32_t(FakeRectTransform::s_Type.runtimeTypeIndex));
    EXPECT_EQ(rect->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(rect->GetParent(), parent->GetTransform());
    EXPECT_EQ(parent->GetTransform()->GetChild(0), rect);
    EXPECT_EQ(parent->GetTransform()->GetChild(1), sibling->GetTransform());
    ASSERT_EQ(rect->GetChildCount(), 1u);
    EXPECT_EQ(child->GetTransform()->GetParent(), rect);
    EXPECT_EQ(rect->anchoredPosition.x, 1.0f);
    EXPECT_EQ(rect->anchoredPosition.y, 2.0f);
    EXPECT_TRUE(rect->HasHierarchy());
    EXPECT_EQ(GetInstanceIdMap().Find(oldID), nullptr);
    EXPECT_EQ(Trace(), (Strings{"ensure object", "build object", "take node rect", "sync rect", "awake rect 8"}));
}

TEST_F(GameObjectListTest, ReplacingARootTransformMovesTheSceneRootAndWithoutOneChangesNothing)
{
    Scene scene;
    GameObject* gameObject = MakeNode("object", nullptr);
    FakeTransform* old = static_cast<FakeTransform*>(gameObject->GetTransform());
    scenes.sceneOfRoot[old] = &scene;
    FakeRectTransform* rect = MakeRectTransform("rect");
    Trace().clear();
    gameObject->ReplaceTransform(*rect);
    EXPECT_EQ(Trace(), (Strings{"ensure object", "build object", "remove root object", "add root rect",
                                "take node rect", "sync rect", "awake rect 8"}));
    EXPECT_EQ(scenes.GetScene(*rect), &scene);

    GameObject* bare = MakeGameObject("bare");
    RecordingComponent* only = AddRecording(*bare, "only");
    FakeRectTransform* unused = MakeRectTransform("unused");
    CoreLogCapture capture;
    bare->ReplaceTransform(*unused);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "ReplaceTransform: the GameObject 'bare' has no Transform to replace.");
    EXPECT_EQ(bare->GetComponentCount(), 1u);
    EXPECT_EQ(bare->GetComponentAtIndex(0), only);
    EXPECT_EQ(unused->GetGameObjectPtr(), nullptr);
}

TEST_F(GameObjectListTest, AHierarchyMovesToAnotherTransformWithItsPlaceChildrenAndValues)
{
    Scene scene;
    GameObject* parent = MakeNode("parent", nullptr);
    GameObject* source = MakeNode("source", parent);
    GameObject* a = MakeNode("a", source);
    GameObject* b = MakeNode("b", source);
    GameObject* other = MakeGameObject("other");
    FakeRectTransform* target = MakeRectTransform("target");
    other->AddComponentAtFront(target);
    FakeTransform* from = static_cast<FakeTransform*>(source->GetTransform());
    from->position = Vector3f(4, 5, 6);
    from->scale = Vector3f(2, 2, 2);
    // b is already the target's: it is not added twice.
    target->GetChildrenInternal().push_back(b->GetTransform());
    scenes.sceneOfRoot[parent->GetTransform()] = &scene;
    Trace().clear();

    TransferTransformHierarchy(*from, *target, true);
    EXPECT_EQ(target->GetParent(), parent->GetTransform());
    EXPECT_EQ(parent->GetTransform()->GetChild(0), target);
    EXPECT_EQ(from->GetParent(), nullptr);
    EXPECT_EQ(from->GetChildCount(), 0u);
    ASSERT_EQ(target->GetChildCount(), 2u);
    EXPECT_EQ(target->GetChild(0), b->GetTransform());
    EXPECT_EQ(target->GetChild(1), a->GetTransform());
    EXPECT_EQ(a->GetTransform()->GetParent(), target);
    EXPECT_EQ(target->position.y, 5.0f);
    EXPECT_EQ(target->scale.x, 2.0f);
    EXPECT_EQ(target->anchoredPosition.x, 4.0f);
    EXPECT_EQ(Trace(), (Strings{"ensure source", "build source", "ensure target", "build target", "dissolve source",
                                "remove root target", "add root target", "remove root target", "build target"}));
}
