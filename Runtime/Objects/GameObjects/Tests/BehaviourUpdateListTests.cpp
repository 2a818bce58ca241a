#include "Runtime/Objects/GameObjects/Tests/BehaviourTestSupport.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace behaviourtest;
using Names = std::vector<std::string>;

namespace
{
class BehaviourUpdateListTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        active = MakeGameObject("active", true);
    }
    BehaviourUpdateList& Update() { return *GetUpdateBehaviourList(); }

    GameObject* active = nullptr;
};

TEST_F(BehaviourUpdateListTest, OrdersRunLowestFirstAndEqualOrdersInTheOrderAdded)
{
    AddListBehaviour(*active, "100", 100);
    AddListBehaviour(*active, "0 first", 0);
    AddListBehaviour(*active, "-1", -1);
    AddListBehaviour(*active, "0 second", 0);

    EXPECT_EQ(TickCalls(Update()), (Names{"-1", "0 first", "0 second", "100"}));
    // The order holds from tick to tick.
    EXPECT_EQ(TickCalls(Update()), (Names{"-1", "0 first", "0 second", "100"}));
    EXPECT_EQ(Update().GetOrderCount(), 3u);
}

TEST_F(BehaviourUpdateListTest, DisablingAndEnablingMovesABehaviourToTheEndOfItsOrder)
{
    ListBehaviour* a = AddListBehaviour(*active, "a");
    AddListBehaviour(*active, "b");
    AddListBehaviour(*active, "late order", 5);
    a->SetEnabled(false);
    a->SetEnabled(true);

    EXPECT_EQ(TickCalls(Update()), (Names{"b", "a", "late order"}));
    EXPECT_EQ(a->adds, 2);
    EXPECT_EQ(a->removes, 1);
}

TEST_F(BehaviourUpdateListTest, ABehaviourEnabledDuringATickIsFirstCalledByTheNextTick)
{
    // Both wait, also the one whose order the running tick has not reached yet.
    ListBehaviour* sameOrder = AddListBehaviour(*active, "same order");
    ListBehaviour* laterOrder = AddListBehaviour(*active, "later order", 10);
    ListBehaviour* newOrder = AddListBehaviour(*active, "new order", 20);
    for (ListBehaviour* behaviour : {sameOrder, laterOrder, newOrder})
        behaviour->SetEnabled(false);
    // Its order has no entry yet: made during the tick, above the running one.
    newOrder->order = 30;
    ListBehaviour* enabler = AddListBehaviour(*active, "enabler");
    enabler->onCall = [&](ListBehaviour&)
    {
        for (ListBehaviour* behaviour : {sameOrder, laterOrder, newOrder})
            behaviour->SetEnabled(true);
    };

    EXPECT_EQ(TickCalls(Update()), (Names{"enabler"}));
    enabler->onCall = nullptr;
    EXPECT_EQ(TickCalls(Update()), (Names{"enabler", "same order", "later order", "new order"}));
}

TEST_F(BehaviourUpdateListTest, AnOrderFirstUsedDuringATickBelowTheRunningOneDoesNotUpsetThePass)
{
    ListBehaviour* low = AddListBehaviour(*active, "low", -50);
    low->SetEnabled(false);
    ListBehaviour* enabler = AddListBehaviour(*active, "enabler", 0);
    AddListBehaviour(*active, "after", 10);
    enabler->onCall = [&](ListBehaviour& self)
    {
        low->order = -100;
        low->SetEnabled(true);
        self.onCall = nullptr;
    };

    EXPECT_EQ(TickCalls(Update()), (Names{"enabler", "after"}));
    EXPECT_EQ(TickCalls(Update()), (Names{"low", "enabler", "after"}));
}

TEST_F(BehaviourUpdateListTest, ABehaviourDisabledBeforeItsTurnIsNotCalled)
{
    ListBehaviour* first = AddListBehaviour(*active, "first");
    ListBehaviour* second = AddListBehaviour(*active, "second");
    ListBehaviour* otherOrder = AddListBehaviour(*active, "other order", 3);
    first->onCall = [&](ListBehaviour&)
    {
        second->SetEnabled(false);
        otherOrder->SetEnabled(false);
    };

    EXPECT_EQ(TickCalls(Update()), (Names{"first"}));
    EXPECT_EQ(Update().CountLinkedNodes(), 1u);
}

TEST_F(BehaviourUpdateListTest, ABehaviourThatTogglesItselfIsCalledOnceAndMovesToTheEnd)
{
    ListBehaviour* toggler = AddListBehaviour(*active, "toggler");
    AddListBehaviour(*active, "next");
    toggler->onCall = [](ListBehaviour& self)
    {
        self.SetEnabled(false);
        self.SetEnabled(true);
    };

    EXPECT_EQ(TickCalls(Update()), (Names{"toggler", "next"}));
    toggler->onCall = nullptr;
    EXPECT_EQ(TickCalls(Update()), (Names{"next", "toggler"}));
}

TEST_F(BehaviourUpdateListTest, ABehaviourDeletedDuringATickIsNotCalledAndLeavesNoDanglingNode)
{
    ListBehaviour* deleter = AddListBehaviour(*active, "deleter");
    ListBehaviour* victim = AddListBehaviour(*active, "victim");
    AddListBehaviour(*active, "survivor");
    deleter->onCall = [&](ListBehaviour& self)
    {
        active->RemoveComponentAtIndex(uint32_t(active->GetComponentIndex(victim)));
        DeleteObjectNow(victim);
        self.onCall = nullptr;
    };

    EXPECT_EQ(TickCalls(Update()), (Names{"deleter", "survivor"}));
    EXPECT_EQ(TickCalls(Update()), (Names{"deleter", "survivor"}));
    EXPECT_EQ(Update().CountLinkedNodes(), 2u);
}

TEST_F(BehaviourUpdateListTest, EachListCallsItsOwnVirtual)
{
    struct Case
    {
        BehaviourUpdateList* (*list)();
        const char* expected;
    };
    const Case cases[] = {
        {GetUpdateBehaviourList, "b"},
        {GetFixedUpdateBehaviourList, "fixed b"},
        {GetLateUpdateBehaviourList, "late b"},
        // Nothing fills or ticks it in the engine; it behaves as the Update list.
        {GetExtraUpdateBehaviourList, "b"},
    };
    for (const Case& test : cases)
    {
        BehaviourUpdateList& list = *test.list();
        ListBehaviour* behaviour = AddListBehaviour(*active, "b", 0, &list);
        EXPECT_EQ(TickCalls(list), (Names{test.expected})) << test.expected;
        behaviour->SetEnabled(false);
    }
}

TEST_F(BehaviourUpdateListTest, AddingRemovingAndTickingAllocateNothingOnceAnOrderHasBeenUsed)
{
    CountingAllocator counting;
    UpdateBehaviourList list(counting.Label());
    ListBehaviour* a = AddListBehaviour(*active, "a", 0, &list);
    ListBehaviour* b = AddListBehaviour(*active, "b", 7, &list);
    EXPECT_GT(counting.Requests(), 0u);

    counting.ResetCounts();
    a->SetEnabled(false);
    b->SetEnabled(false);
    b->order = 0;
    b->SetEnabled(true);
    a->SetEnabled(true);
    list.Tick();
    list.Tick();
    BehaviourUpdateList::RemoveBehaviour(b->node);
    EXPECT_EQ(counting.Requests(), 0u);
    EXPECT_EQ(counting.frees, 0u);
    a->SetEnabled(false);
}

TEST_F(BehaviourUpdateListTest, DestroyingAListUnlinksTheNodesStillInIt)
{
    CountingAllocator counting;
    auto* list = new UpdateBehaviourList(counting.Label());
    ListBehaviour* waiting = AddListBehaviour(*active, "pending", 1, list);
    ListBehaviour* ticked = AddListBehaviour(*active, "main", 2, list);
    list->Tick();
    ListBehaviour* pending = AddListBehaviour(*active, "pending again", 2, list);
    delete list;

    EXPECT_EQ(counting.LiveBlocks(), 0u);
    for (ListBehaviour* behaviour : {waiting, ticked, pending})
    {
        EXPECT_FALSE(behaviour->node.IsLinked());
        EXPECT_EQ(behaviour->node.next, nullptr);
        // Leaving later touches nothing of the freed list.
        behaviour->SetEnabled(false);
        EXPECT_TRUE(behaviour->node.previous == nullptr && behaviour->node.next == nullptr);
    }
}

TEST_F(BehaviourUpdateListTest, AddingALinkedNodeMovesItToThePendingListOfTheNewOrder)
{
    CountingAllocator counting;
    UpdateBehaviourList first(counting.Label());
    UpdateBehaviourList second(counting.Label());
    ListBehaviour* moved = AddListBehaviour(*active, "moved", 0, &first);
    AddListBehaviour(*active, "stays", 0, &first);
    AddListBehaviour(*active, "resident", 4, &second);
    second.AddBehaviour(moved->node, 4);

    EXPECT_EQ(TickCalls(first), (Names{"stays"}));
    EXPECT_EQ(TickCalls(second), (Names{"resident", "moved"}));
    moved->SetEnabled(false);
    EXPECT_EQ(second.CountLinkedNodes(), 1u);
    // An unlinked node is left alone.
    BehaviourUpdateList::RemoveBehaviour(moved->node);
    EXPECT_FALSE(moved->node.IsLinked());
}

class BehaviourUpdateListHookTest : public BehaviourUpdateListTest
{
};

TEST_F(BehaviourUpdateListHookTest, TheClassHookCreatesFourEmptyLists)
{
    // The fixture ran the class-initialise hooks.
    for (BehaviourUpdateList* list : {GetUpdateBehaviourList(), GetFixedUpdateBehaviourList(),
                                      GetLateUpdateBehaviourList(), GetExtraUpdateBehaviourList()})
    {
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(TickCalls(*list).empty());
        EXPECT_EQ(list->GetOrderCount(), 0u);
    }
}

TEST_F(BehaviourUpdateListHookTest, DestroyDeletesTheListsOfTheOccupiedSlotsAndEmptiesEverySlot)
{
    ListBehaviour* inUpdate = AddListBehaviour(*active, "update", 0, GetUpdateBehaviourList());
    ListBehaviour* inLate = AddListBehaviour(*active, "late", 0, GetLateUpdateBehaviourList());
    ListBehaviour* inExtra = AddListBehaviour(*active, "extra", 0, GetExtraUpdateBehaviourList());
    BehaviourUpdateList* taken = ExchangeBehaviourUpdateList(BehaviourUpdateSlot::FixedUpdate, nullptr);
    ListBehaviour* inTaken = AddListBehaviour(*active, "taken", 0, taken);

    DestroyBehaviourUpdateLists();

    EXPECT_EQ(GetUpdateBehaviourList(), nullptr);
    EXPECT_EQ(GetFixedUpdateBehaviourList(), nullptr);
    EXPECT_EQ(GetLateUpdateBehaviourList(), nullptr);
    EXPECT_EQ(GetExtraUpdateBehaviourList(), nullptr);
    // The deleted lists let go of their nodes; the list out of the slot was left alone.
    for (ListBehaviour* behaviour : {inUpdate, inLate, inExtra})
        EXPECT_FALSE(behaviour->node.IsLinked());
    EXPECT_TRUE(inTaken->node.IsLinked());
    EXPECT_EQ(TickCalls(*taken), (Names{"fixed taken"}));
    delete taken;
    // The fixture's clean-up runs the hook again over empty slots.
    CreateBehaviourUpdateLists();
}
} // namespace
