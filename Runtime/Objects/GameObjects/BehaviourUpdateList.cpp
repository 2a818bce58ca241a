#include "Runtime/Objects/GameObjects/BehaviourUpdateList.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

#include <cstdlib>
#include <new>

namespace
{
void MakeEmptyHead(BehaviourListNode& head)
{
    head.previous = &head;
    head.next = &head;
}

bool IsEmptyHead(const BehaviourListNode& head)
{
    return head.next == &head;
}

void Unlink(BehaviourListNode& node)
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

void AppendAtTail(BehaviourListNode& head, BehaviourListNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

// Moves every node of source, in order, to the tail of destination; source becomes empty.
void MoveAllToTail(BehaviourListNode& source, BehaviourListNode& destination)
{
    if (IsEmptyHead(source))
        return;
    BehaviourListNode* first = source.next;
    BehaviourListNode* last = source.previous;
    first->previous = destination.previous;
    destination.previous->next = first;
    last->next = &destination;
    destination.previous = last;
    MakeEmptyHead(source);
}

// Clears the links of every node of the list, whose head is about to be freed.
void UnlinkAll(BehaviourListNode& head)
{
    BehaviourListNode* node = head.next;
    while (node != &head)
    {
        BehaviourListNode* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    MakeEmptyHead(head);
}

uint32_t CountNodes(const BehaviourListNode& head)
{
    uint32_t count = 0;
    for (const BehaviourListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}
} // namespace

// The two heads of one order: the nodes the tick walks and those added since the last tick.
struct BehaviourUpdateList::OrderEntry
{
    int32_t executionOrder;
    BehaviourListNode main;
    BehaviourListNode pending;
};

BehaviourUpdateList::BehaviourUpdateList(MemoryLabel label) : m_Orders(label), m_Label(label) {}

BehaviourUpdateList::~BehaviourUpdateList()
{
    for (OrderEntry* entry : m_Orders)
    {
        UnlinkAll(entry->main);
        UnlinkAll(entry->pending);
        entry->~OrderEntry();
        FreeWithLabel(entry, m_Label);
    }
}

uint32_t BehaviourUpdateList::LowerBound(int32_t executionOrder) const
{
    uint32_t first = 0;
    uint32_t count = m_Orders.size();
    while (count > 0)
    {
        uint32_t half = count / 2;
        if (m_Orders[first + half]->executionOrder < executionOrder)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    return first;
}

BehaviourUpdateList::OrderEntry* BehaviourUpdateList::FindOrCreateEntry(int32_t executionOrder)
{
    uint32_t index = LowerBound(executionOrder);
    if (index < m_Orders.size() && m_Orders[index]->executionOrder == executionOrder)
        return m_Orders[index];

    void* memory = MallocWithLabel(sizeof(OrderEntry), alignof(OrderEntry), m_Label);
    if (memory == nullptr)
        return nullptr;
    OrderEntry* entry = new (memory) OrderEntry{executionOrder, BehaviourListNode(), BehaviourListNode()};
    MakeEmptyHead(entry->main);
    MakeEmptyHead(entry->pending);
    if (!m_Orders.push_back(entry))
    {
        FreeWithLabel(memory, m_Label);
        return nullptr;
    }
    for (uint32_t i = m_Orders.size() - 1; i > index; --i)
        m_Orders[i] = m_Orders[i - 1];
    m_Orders[index] = entry;
    return entry;
}

void BehaviourUpdateList::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    OrderEntry* entry = FindOrCreateEntry(executionOrder);
    if (entry == nullptr)
        return;
    if (node.IsLinked())
        Unlink(node);
    AppendAtTail(entry->pending, node);
}

void BehaviourUpdateList::RemoveBehaviour(BehaviourListNode& node)
{
    if (node.IsLinked())
        Unlink(node);
}

uint32_t BehaviourUpdateList::CountLinkedNodes() const
{
    uint32_t count = 0;
    for (const OrderEntry* entry : m_Orders)
        count += CountNodes(entry->main) + CountNodes(entry->pending);
    return count;
}

template <void (Behaviour::*Call)()>
void BehaviourUpdateList::TickCalling()
{
    for (OrderEntry* entry : m_Orders)
        MoveAllToTail(entry->pending, entry->main);

    // The order being walked sits in this list while its calls run: a node removed meanwhile is simply
    // gone from it, and one added meanwhile waits in a pending list for the next tick.
    BehaviourListNode walking;
    MakeEmptyHead(walking);
    uint32_t index = 0;
    while (index < m_Orders.size())
    {
        OrderEntry& entry = *m_Orders[index];
        uint32_t orderCount = m_Orders.size();
        MoveAllToTail(entry.main, walking);
        while (!IsEmptyHead(walking))
        {
            BehaviourListNode& node = *walking.next;
            // Unlinked from the walking list and appended to the main list in one step.
            walking.next = node.next;
            node.next->previous = &walking;
            AppendAtTail(entry.main, node);
            (node.behaviour->*Call)();
        }
        // An order first used by a call moved the entries behind it; continue above this order.
        index = m_Orders.size() == orderCount ? index + 1 : LowerBound(entry.executionOrder) + 1;
    }
}

void UpdateBehaviourList::Tick()
{
    TickCalling<&Behaviour::Update>();
}

void FixedUpdateBehaviourList::Tick()
{
    TickCalling<&Behaviour::FixedUpdate>();
}

void LateUpdateBehaviourList::Tick()
{
    TickCalling<&Behaviour::LateUpdate>();
}

void ExtraUpdateBehaviourList::Tick()
{
    TickCalling<&Behaviour::Update>();
}

// ---- The four global lists ----

namespace
{
BehaviourUpdateList* s_Lists[kBehaviourUpdateSlotCount] = {};

// Allocated with the global new ("NewDelete"), which gives null when memory runs out.
template <class List>
void CreateList(BehaviourUpdateSlot slot, const char* name)
{
    List* list = new List();
    if (list == nullptr)
    {
        EngineString text = FormatString("The %s behaviour list could not be allocated.", name);
        LogMessage(text.c_str(), 0, "", 0, kLogModeFatalError);
        std::abort();
    }
    s_Lists[int32_t(slot)] = list;
}
} // namespace

BehaviourUpdateList* GetUpdateBehaviourList()
{
    return s_Lists[int32_t(BehaviourUpdateSlot::Update)];
}

BehaviourUpdateList* GetFixedUpdateBehaviourList()
{
    return s_Lists[int32_t(BehaviourUpdateSlot::FixedUpdate)];
}

BehaviourUpdateList* GetLateUpdateBehaviourList()
{
    return s_Lists[int32_t(BehaviourUpdateSlot::LateUpdate)];
}

BehaviourUpdateList* GetExtraUpdateBehaviourList()
{
    return s_Lists[int32_t(BehaviourUpdateSlot::Extra)];
}

BehaviourUpdateList* ExchangeBehaviourUpdateList(BehaviourUpdateSlot slot, BehaviourUpdateList* list)
{
    BehaviourUpdateList* previous = s_Lists[int32_t(slot)];
    s_Lists[int32_t(slot)] = list;
    return previous;
}

void CreateBehaviourUpdateLists()
{
    CreateList<UpdateBehaviourList>(BehaviourUpdateSlot::Update, "Update");
    CreateList<FixedUpdateBehaviourList>(BehaviourUpdateSlot::FixedUpdate, "FixedUpdate");
    CreateList<LateUpdateBehaviourList>(BehaviourUpdateSlot::LateUpdate, "LateUpdate");
    CreateList<ExtraUpdateBehaviourList>(BehaviourUpdateSlot::Extra, "extra Update");
}

void DestroyBehaviourUpdateLists()
{
    for (BehaviourUpdateList*& list : s_Lists)
    {
        delete list;
        list = nullptr;
    }
}
