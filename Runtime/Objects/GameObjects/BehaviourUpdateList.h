#pragma once

// The per-frame lists of behaviours. A list groups its behaviours by execution order (ascending) and
// its tick calls one Behaviour virtual on each of them, lowest order first and, within an order, in the
// order they were added. There are four lists, each of its own class: Update, FixedUpdate, LateUpdate
// and an extra list that calls Update (nothing fills or ticks it yet). The player loop ticks them on the
// main thread.
//
// Membership is intrusive: every behaviour embeds one BehaviourListNode per list it may join, so
// adding, removing and ticking allocate nothing once an order has been used (its entry is made on its
// first add, under the list's memory label, and kept until the list goes).
//
// Lists may change at any time, also from inside a tick:
//   - a node added during a tick waits in its order's pending list and is first called by the next tick;
//   - a node removed before its turn in a tick is not called by it;
//   - adding a linked node moves it to the end of the pending list of the new order.
// Main thread only; no locks.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class Behaviour;

// A link of a circular doubly linked list. A node is linked exactly when previous is not null; an
// unlinked node has both links null. A list head is a node whose behaviour is null.
struct BehaviourListNode
{
    explicit BehaviourListNode(Behaviour* owner = nullptr) : behaviour(owner) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsLinked() const { return previous != nullptr; }

    BehaviourListNode* previous = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* behaviour;
};

class BehaviourUpdateList
{
public:
    // Order entries are allocated under the label; the list object itself comes from the caller.
    explicit BehaviourUpdateList(MemoryLabel label = kLabelBaseObject);
    // Unlinks the nodes still in the list, so that no behaviour keeps links into freed heads, then
    // frees every order's entry.
    virtual ~BehaviourUpdateList();
    BehaviourUpdateList(const BehaviourUpdateList&) = delete;
    BehaviourUpdateList& operator=(const BehaviourUpdateList&) = delete;

    // One pass of per-frame calls.
    virtual void Tick() = 0;

    // Appends the node to the pending list of the order (it is called from the next tick on), unlinking
    // it from wherever it was. The first add of an order makes its entry; when that allocation fails
    // (reported by the allocator) the node is left as it was.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    // Unlinks the node from whatever list it is in, of any list object; nothing for an unlinked node.
    static void RemoveBehaviour(BehaviourListNode& node);

    // The orders that have an entry, and the linked nodes of them all (pending ones included).
    uint32_t GetOrderCount() const { return m_Orders.size(); }
    uint32_t CountLinkedNodes() const;

protected:
    // The tick of every subclass: Call on the behaviour of each node.
    template <void (Behaviour::*Call)()>
    void TickCalling();

private:
    struct OrderEntry;
    // The index of the first entry whose order is not below the given one.
    uint32_t LowerBound(int32_t executionOrder) const;
    OrderEntry* FindOrCreateEntry(int32_t executionOrder);

    // Sorted by ascending order; the entries stay where they are allocated.
    dynamic_array<OrderEntry*> m_Orders;
    MemoryLabel m_Label;
};

// The four lists: each differs only in the virtual its tick calls.
class UpdateBehaviourList final : public BehaviourUpdateList
{
public:
    using BehaviourUpdateList::BehaviourUpdateList;
    void Tick() override;
};

class FixedUpdateBehaviourList final : public BehaviourUpdateList
{
public:
    using BehaviourUpdateList::BehaviourUpdateList;
    void Tick() override;
};

class LateUpdateBehaviourList final : public BehaviourUpdateList
{
public:
    using BehaviourUpdateList::BehaviourUpdateList;
    void Tick() override;
};

// Calls Update, as the Update list does.
class ExtraUpdateBehaviourList final : public BehaviourUpdateList
{
public:
    using BehaviourUpdateList::BehaviourUpdateList;
    void Tick() override;
};

// The four global lists: null before CreateBehaviourUpdateLists and after DestroyBehaviourUpdateLists,
// so a caller that can run then tests the result.
BehaviourUpdateList* GetUpdateBehaviourList();
BehaviourUpdateList* GetFixedUpdateBehaviourList();
BehaviourUpdateList* GetLateUpdateBehaviourList();
BehaviourUpdateList* GetExtraUpdateBehaviourList();

enum class BehaviourUpdateSlot : int32_t
{
    Update = 0,
    FixedUpdate = 1,
    LateUpdate = 2,
    Extra = 3,
};
constexpr int32_t kBehaviourUpdateSlotCount = 4;
// Puts a list (allocated with the global new) into a slot and returns the one it held, which the
// caller then owns; for code that takes a list out of the engine's hands or gives it one.
BehaviourUpdateList* ExchangeBehaviourUpdateList(BehaviourUpdateSlot slot, BehaviourUpdateList* list);

// Behaviour's class hooks. Create fills the four slots in the order Update, FixedUpdate, LateUpdate,
// extra, overwriting what they held; a list that cannot be allocated is a fatal error naming it, since
// the engine cannot run without all four. Destroy deletes the lists of the slots that hold one, in the
// same order, and sets every slot back to null.
void CreateBehaviourUpdateLists();
void DestroyBehaviourUpdateLists();
