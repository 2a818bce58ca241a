#pragma once

// An intrusive last-in first-out list of nodes shared by all threads. A node is any record that begins
// with a LockFreeLink; the stack reads nothing else of it and owns none of its nodes. Nodes that another
// thread may still read must stay readable memory while the stack is in use (recycle them, do not free
// them). Nothing here allocates, blocks or locks.

#include "Runtime/Core/Threads/TaggedHead.h"

class LockFreeStack
{
public:
    // In-place form for a head embedded in an owner: zeroes the pointer and the tag.
    void Initialize() { m_Head.store(0); }
    void Destroy() {}

    bool IsEmpty() const { return TaggedHeadPointer(m_Head.load()) == nullptr; }
    void Push(LockFreeLink* node) { PushList(node, node); }
    // Pushes the chain first..last, already linked, in one step; first becomes the top.
    void PushList(LockFreeLink* first, LockFreeLink* last);
    // The top node, or null when empty (the tag is then left as it was).
    LockFreeLink* Pop();
    // Detaches the whole chain and returns its first node, or null.
    LockFreeLink* PopAll();

    // The raw head word, for code that must observe or race the head itself.
    uint64_t LoadHeadWord() const { return m_Head.load(); }
    bool CompareExchangeHeadWord(uint64_t& expected, uint64_t desired)
    {
        return m_Head.compare_exchange_strong(expected, desired);
    }

private:
    TaggedHeadWord m_Head{0};
};

static_assert(sizeof(LockFreeStack) == 8 && alignof(LockFreeStack) == 8);

// A stack head of its own under the label Thread; null when the memory cannot be had.
LockFreeStack* CreateLockFreeStack();
// Frees the head only; nodes still linked are the caller's.
void DestroyLockFreeStack(LockFreeStack* stack);
