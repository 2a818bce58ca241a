#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialization/ObjectStore/AwakeQueue.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gotest;
using Strings = std::vector<std::string>;

namespace
{
class ActivationTest : public GameObjectTest
{
protected:
    // root { a { a1 (with b and c) }, d (own flag off) { d1 } }, each with a transform and one
    // recording component named after it; a1 carries a second one.
    void BuildTree()
    {
        root = MakeNode("root", nullptr);
        a = MakeNode("a", root);
        a1 = MakeNode("a1", a);
        d = MakeNode("d", root);
        d1 = MakeNode("d1", d);
        for (GameObject* gameObject : {root, a, a1, d, d1})
            AddRecording(*gameObject, gameObject->GetName());
        AddRecording(*a1, "a1'");
        d->SetActiveFlagRecursively(false);
        d1->SetActiveFlagRecursively(true);
        for (GameObject* gameObject : {root, a, a1, d, d1})
            gameObject->ForgetActiveCache();
        for (GameObject* gameObject : {root, a, a1, d, d1})
            gameObject->IsActive();
        Trace().clear();
    }

    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* d = nullptr;
    GameObject* d1 = nullptr;
};

void ReactivateOwnObject(RecordingComponent& component)
{
    component.GetGameObject().SetActive(true);
}
void RemoveNextComponent(RecordingComponent& component)
{
    GameObject& gameObject = component.GetGameObject();
    int32_t index = gameObject.GetComponentIndex(&component);
    if (uint32_t(index + 1) < gameObject.GetComponentCount())
        gameObject.RemoveComponentAtIndex(uint32_t(index + 1));
}
} // namespace

TEST_F(ActivationTest, DeactivatingAParentDeactivatesDeepestFirstAndLeavesInactiveDescendantsAlone)
{
    BuildTree();
    ASSERT_TRUE(root->IsActive());
    ASSERT_FALSE(d1->IsActive());
    root->SetActive(false);
    EXPECT_EQ(Trace(), (Strings{"deactivate a1 0", "deactivate a1' 0", "deactivate a 0", "deactivate root 0"}));
    for (GameObject* gameObject : {root, a, a1, d, d1})
    {
        EXPECT_FALSE(gameObject->IsActive()) << gameObject->GetName();
        EXPECT_FALSE(gameObject->GetActiveListNode().IsLinked()) << gameObject->GetName();
        EXPECT_EQ(gameObject->GetActivationState(), 0u);
    }
    EXPECT_TRUE(a->IsSelfActive());

    // Deactivating an object that is not active in the hierarchy only clears its flag.
    Trace().clear();
    a->SetActive(false);
    EXPECT_FALSE(a->IsSelfActive());
    EXPECT_TRUE(Trace().empty());
}

TEST_F(ActivationTest, ActivatingQueuesDeeperObjectsFirstAndNotAnInactiveChild)
{
    BuildTree();
    root->SetActive(false);
    Trace().clear();
    root->SetActive(true);
    // The awake queue takes transforms before other components; within each, deeper objects first.
    EXPECT_EQ(Trace(), (Strings{"awake a1 8", "awake a 8", "awake root 8", "awake a1 8", "awake a1' 8", "awake a 8",
                                "awake root 8"}));
    EXPECT_TRUE(a1->IsActive());
    EXPECT_FALSE(d->IsActive());
    EXPECT_FALSE(d1->IsActive());
    // Linked in the order the pass finished them.
    const GameObjectListNode& head = GetActiveGameObjectLists()->untagged;
    EXPECT_EQ(head.next->owner, a1);
    EXPECT_EQ(head.next->next->owner, a);
    EXPECT_EQ(head.next->next->next->owner, root);
    EXPECT_EQ(head.previous->owner, root);
}

TEST_F(ActivationTest, AChildActivatedUnderAnInactiveParentStaysInactiveAndQueuesNothing)
{
    BuildTree();
    d1->SetActive(false);
    Trace().clear();
    d1->SetActive(true);
    EXPECT_TRUE(d1->IsSelfActive());
    EXPECT_FALSE(d1->IsActive());
    EXPECT_TRUE(Trace().empty());
    EXPECT_FALSE(d1->IsSelfAndAncestorsActive());
    EXPECT_TRUE(a1->IsSelfAndAncestorsActive());
}

TEST_F(ActivationTest, AnUncomputedStateThatTurnsOutInactiveCountsAsAChange)
{
    GameObject* gameObject = MakeNode("fresh", nullptr);
    AddRecording(*gameObject, "fresh");
    gameObject->SetActiveFlagRecursively(false);
    gameObject->ForgetActiveCache();
    Trace().clear();
    AwakeQueue queue(kLabelTempAlloc);
    gameObject->ApplyDeactivationRecursively(2, queue);
    EXPECT_EQ(Trace(), (Strings{"deactivate fresh 2"}));
    EXPECT_EQ(gameObject->GetActiveCache(), 0u);
}

TEST_F(ActivationTest, APersistentObjectIsNeverActive)
{
    GameObject* asset = MakeNode("asset", nullptr);
    asset->SetIsPersistent(true);
    AddRecording(*asset, "asset");
    Trace().clear();
    asset->SetActive(true);
    EXPECT_TRUE(asset->IsSelfActive());
    EXPECT_FALSE(asset->IsActive());
    EXPECT_FALSE(asset->GetActiveListNode().IsLinked());
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(asset->IsSelfAndAncestorsActive());
}

TEST_F(ActivationTest, ActivatingFromInsideTheObjectsOwnPassIsRefusedAndItStaysInactive)
{
    GameObject* gameObject = MakeNode("object", nullptr);
    RecordingComponent* component = AddRecording(*gameObject, "c");
    component->onDeactivate = ReactivateOwnObject;
    AddRecording(*gameObject, "after");
    gameObject->IsActive();
    Trace().clear();

    CoreLogCapture capture;
    gameObject->SetActive(false);
    EXPECT_EQ(capture.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(Trace(), (Strings{"deactivate c 0", "deactivate after 0"}));
    EXPECT_TRUE(gameObject->IsSelfActive());
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_EQ(gameObject->GetActivationState(), 0u);
}

TEST_F(ActivationTest, AnObjectBeingDestroyedCannotBeActivated)
{
    GameObject* gameObject = MakeNode("doomed", nullptr);
    AddRecording(*gameObject, "doomed");
    gameObject->SetActive(false);
    gameObject->WillDestroyGameObject();
    Trace().clear();
    CoreLogCapture capture;
    gameObject->SetActive(true);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "GameObjects can not be made active when they are being destroyed.");
    EXPECT_FALSE(gameObject->IsSelfActive());
    EXPECT_TRUE(Trace().empty());

    // A pass that still reaches it keeps the being-destroyed state.
    gameObject->SetActiveRecursively(true);
    EXPECT_TRUE(gameObject->IsBeingDestroyed());
    gameObject->SetActive(true);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(ActivationTest, ReparentingRunsAPassOnlyWhenTheStateWasComputed)
{
    BuildTree();
    GameObject* moved = MakeNode("moved", nullptr);
    AddRecording(*moved, "moved");
    GameObject* other = MakeNode("other", nullptr);
    AddRecording(*other, "other");
    ASSERT_TRUE(other->IsActive());
    Trace().clear();
    // Under d (inactive) without ever having been asked: nothing to update.
    moved->ForgetActiveCache();
    Parent(*moved, *d);
    moved->UpdateActiveAfterParentChange();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(moved->GetActiveCache(), kActiveNotComputed);

    // Asked, then moved under an inactive parent: deactivated.
    Parent(*other, *d);
    other->UpdateActiveAfterParentChange();
    EXPECT_EQ(Trace(), Strings{"deactivate other 0"});
}

TEST_F(ActivationTest, RecursiveActivationSetsEveryOwnFlagThenRunsOnePass)
{
    BuildTree();
    root->SetActiveRecursively(true);
    EXPECT_TRUE(d->IsActive());
    EXPECT_TRUE(d1->IsActive());
    EXPECT_EQ(Trace(), (Strings{"awake d1 8", "awake d 8", "awake d1 8", "awake d 8"}));

    Trace().clear();
    root->SetActiveRecursively(false);
    for (GameObject* gameObject : {root, a, a1, d, d1})
        EXPECT_FALSE(gameObject->IsSelfActive());
    EXPECT_EQ(Trace().size(), 6u);
}

TEST_F(ActivationTest, ARootDeactivatedTemporarilyComesBackOnlyWhenItWasActive)
{
    BuildTree();
    TransformBase& leaf = *a1->GetTransform();
    bool wasActive = GameObject::DeactivateRootTemporarily(leaf);
    EXPECT_TRUE(wasActive);
    EXPECT_FALSE(root->IsSelfActive());
    EXPECT_FALSE(a1->IsActive());
    EXPECT_FALSE(GameObject::DeactivateRootTemporarily(leaf));
    GameObject::RestoreRootActivation(leaf, false);
    EXPECT_FALSE(root->IsActive());
    GameObject::RestoreRootActivation(leaf, wasActive);
    EXPECT_TRUE(a1->IsActive());
}

TEST_F(ActivationTest, AwakeAfterLoadRecomputesAndRelinksOnlyAfterALoad)
{
    GameObject* gameObject = MakeNode("loaded", nullptr);
    ASSERT_TRUE(gameObject->IsActive());
    gameObject->SetActiveFlagRecursively(false);
    gameObject->AwakeAfterLoad(0);
    EXPECT_TRUE(gameObject->GetActiveListNode().IsLinked());
    gameObject->AwakeAfterLoad(3);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->GetActiveListNode().IsLinked());
}

TEST_F(ActivationTest, AComponentThatRemovesAnotherWhileDeactivatingEndsTheLoopAtTheNewCount)
{
    GameObject* gameObject = MakeNode("object", nullptr);
    AddRecording(*gameObject, "first");
    RecordingComponent* remover = AddRecording(*gameObject, "remover");
    remover->onDeactivate = RemoveNextComponent;
    AddRecording(*gameObject, "removed");
    gameObject->IsActive();
    Trace().clear();
    gameObject->SetActive(false);
    EXPECT_EQ(Trace(), (Strings{"deactivate first 0", "deactivate remover 0"}));
}

TEST_F(ActivationTest, AChainDeeperThanTheCallStackActivatesAndDeactivates)
{
    constexpr int kDepth = 100000;
    GameObject* top = MakeNode("top", nullptr);
    GameObject* bottom = top;
    for (int i = 1; i < kDepth; ++i)
        bottom = MakeNode("link", bottom);
    bottom->AttachComponentRaw(Make<RecordingComponent>());
    static_cast<RecordingComponent*>(bottom->GetComponentAtIndex(1))->tag = "bottom";
    Trace().clear();

    // The first question about the bottom walks the whole chain up.
    EXPECT_TRUE(bottom->IsActive());
    top->SetActive(false);
    EXPECT_FALSE(bottom->IsActive());
    EXPECT_EQ(Trace(), Strings{"deactivate bottom 0"});
    top->SetActive(true);
    EXPECT_TRUE(bottom->IsActive());
    EXPECT_EQ(Trace().back(), "awake bottom 8");
}
