#include "Runtime/Core/Threads/LockFreeQueue.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
LockFreeQueueNode* NextOf(const LockFreeQueueNode* node)
{
    return reinterpret_cast<LockFreeQueueNode*>(LoadLink(&node->link));
}
} // namespace

bool LockFreeQueue::Initialize(MemoryLabel label)
{
    LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(
        MallocWithLabel(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode), label, 0, __FILE__, __LINE__));
    if (dummy == nullptr)
        return false;
    StoreLink(&dummy->link, nullptr);
    m_Head.store(PackTaggedHead(dummy, 0));
    m_Tail.store(dummy);
    m_Label = label;
    return true;
}

void LockFreeQueue::Destroy()
{
    FreeWithLabel(m_Tail.exchange(nullptr), m_Label);
    m_Head.store(0);
}

bool LockFreeQueue::IsEmpty() const
{
    return NextOf(TaggedHeadPointer<LockFreeQueueNode>(m_Head.load())) == nullptr;
}

void LockFreeQueue::EnqueueList(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    StoreLink(&last->link, nullptr);
    LockFreeQueueNode* previous = m_Tail.exchange(last);
    // Until this store a consumer sees the queue end at previous. The release pairs with the consumer's
    // acquire of the link: the payloads of first..last are visible to whoever sees first.
    __atomic_store_n(&previous->link.next, &first->link, __ATOMIC_SEQ_CST);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    uint64_t head = m_Head.load();
    for (;;)
    {
        LockFreeQueueNode* dummy = TaggedHeadPointer<LockFreeQueueNode>(head);
        LockFreeQueueNode* next = NextOf(dummy);
        if (next == nullptr)
            return nullptr;
        // next may be taken and refilled by another consumer meanwhile; the exchange then fails and the
        // copy is dropped.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = __atomic_load_n(&next->payload[i], __ATOMIC_RELAXED);
        if (m_Head.compare_exchange_weak(head, PackTaggedHead(next, TaggedHeadTag(head) + 1)))
        {
            for (int i = 0; i < 3; ++i)
                __atomic_store_n(&dummy->payload[i], payload[i], __ATOMIC_RELAXED);
            return dummy;
        }
    }
}

LockFreeQueue* CreateLockFreeQueue(MemoryLabel label)
{
    LockFreeQueue* queue = VELTO_NEW(LockFreeQueue, label)();
    if (queue != nullptr && !queue->Initialize(label))
    {
        VELTO_DELETE(queue, label);
        return nullptr;
    }
    return queue;
}

void DestroyLockFreeQueue(LockFreeQueue* queue, MemoryLabel label)
{
    if (queue == nullptr)
        return;
    queue->Destroy();
    VELTO_DELETE(queue, label);
}
