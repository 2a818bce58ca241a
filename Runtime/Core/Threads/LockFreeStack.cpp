#include "Runtime/Core/Threads/LockFreeStack.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

void LockFreeStack::PushList(LockFreeLink* first, LockFreeLink* last)
{
    uint64_t head = m_Head.load();
    for (;;)
    {
        StoreLink(last, TaggedHeadPointer<LockFreeLink>(head));
        if (m_Head.compare_exchange_weak(head, PackTaggedHead(first, TaggedHeadTag(head) + 1)))
            return;
    }
}

LockFreeLink* LockFreeStack::Pop()
{
    uint64_t head = m_Head.load();
    while (LockFreeLink* node = TaggedHeadPointer<LockFreeLink>(head))
    {
        // The node may already belong to another thread; the tag makes a stale link harmless because the
        // exchange then fails.
        if (m_Head.compare_exchange_weak(head, PackTaggedHead(LoadLink(node), TaggedHeadTag(head) + 1)))
            return node;
    }
    return nullptr;
}

LockFreeLink* LockFreeStack::PopAll()
{
    uint64_t head = m_Head.load();
    while (LockFreeLink* node = TaggedHeadPointer<LockFreeLink>(head))
    {
        if (m_Head.compare_exchange_weak(head, PackTaggedHead(nullptr, TaggedHeadTag(head) + 1)))
            return node;
    }
    return nullptr;
}

LockFreeStack* CreateLockFreeStack()
{
    return VELTO_NEW(LockFreeStack, kLabelThread)();
}

void DestroyLockFreeStack(LockFreeStack* stack)
{
    VELTO_DELETE(stack, kLabelThread);
}
