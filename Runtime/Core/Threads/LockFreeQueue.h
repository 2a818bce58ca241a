#pragma once

// An intrusive first-in first-out queue of fixed-size nodes shared by all threads. The queue always
// holds one dummy node at its head; a dequeue hands back the old dummy carrying the oldest payload, so
// the caller receives a different node than the producer enqueued (with the same payload) and owns it
// from then on. Callers that keep a back-pointer to the node holding their payload must re-point it.
// Nodes still queued at destruction are the caller's: drain the queue first. Enqueue and dequeue
// neither allocate nor lock.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Threads/TaggedHead.h"

struct alignas(16) LockFreeQueueNode
{
    LockFreeLink link;
    void* payload[3];
};
static_assert(sizeof(LockFreeQueueNode) == 16);

class LockFreeQueue
{
public:
    // In-place form: allocates the dummy node under the label; false when it cannot be had.
    bool Initialize(MemoryLabel label);
    // In-place form: frees only the node the tail points to (the dummy when the queue is empty).
    void Destroy();

    bool IsEmpty() const;
    // The caller has filled the payload; the link is set here.
    void Enqueue(LockFreeQueueNode* node) { EnqueueList(node, node); }
    // The chain first..last is already linked through the nodes' links.
    void EnqueueList(LockFreeQueueNode* first, LockFreeQueueNode* last);
    // A node carrying the oldest payload, or null when the queue is empty (or a producer is still between
    // its two steps).
    LockFreeQueueNode* Dequeue();

    MemoryLabel GetLabel() const { return m_Label; }
    // The current dummy node: its link is the oldest queued node, or null. Only a guess for callers that
    // look without dequeuing (the node may be dequeued at any time, and must stay readable memory).
    const LockFreeQueueNode* PeekDummy() const { return TaggedHeadPointer<const LockFreeQueueNode>(m_Head.load()); }

private:
    TaggedHeadWord m_Head{0};
    std::atomic<LockFreeQueueNode*> m_Tail{nullptr};
    MemoryLabel m_Label = kLabelThread;
};

// A queue record and its dummy under the label; null when the memory cannot be had.
LockFreeQueue* CreateLockFreeQueue(MemoryLabel label);
// Frees the node the tail points to under the queue's own label, then the record under the given one.
void DestroyLockFreeQueue(LockFreeQueue* queue, MemoryLabel label);
