#pragma once

// The game-object fixture with a behaviour test class: ListBehaviour joins one list (the Update list
// unless told otherwise) with one node and an execution order, counts its list operations and records
// its per-frame calls.
//
//   Behaviour <- ListBehaviour

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace behaviourtest
{
// The per-frame calls, in order: the tag for Update, "fixed " or "late " before it for the others.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class ListBehaviour : public Behaviour
{
public:
    ListBehaviour(MemoryLabel label, CreationMode mode) : Behaviour(label, mode), node(this) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }

    void AddToUpdateLists() override
    {
        ++adds;
        if (list != nullptr)
            list->AddBehaviour(node, order);
    }
    void RemoveFromUpdateLists() override
    {
        ++removes;
        BehaviourUpdateList::RemoveBehaviour(node);
    }
    void Update() override { Called(tag); }
    void FixedUpdate() override { Called("fixed " + tag); }
    void LateUpdate() override { Called("late " + tag); }

    BehaviourListNode node;
    BehaviourUpdateList* list = nullptr;
    int32_t order = 0;
    std::string tag;
    int32_t adds = 0;
    int32_t removes = 0;
    // Runs after the call is recorded.
    std::function<void(ListBehaviour&)> onCall;

private:
    void Called(const std::string& text)
    {
        Calls().push_back(text);
        if (onCall)
            onCall(*this);
    }
};

class BehaviourTest : public gotest::GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A behaviour of the list (the Update list by default) with the order, added to the game object.
    static ListBehaviour* AddListBehaviour(GameObject& gameObject, const char* tag, int32_t order = 0,
                                           BehaviourUpdateList* list = GetUpdateBehaviourList());
    // Ticks the list and returns the calls it made.
    static std::vector<std::string> TickCalls(BehaviourUpdateList& list);
};
} // namespace behaviourtest
