#include "Runtime/Core/Jobs/BackgroundWorkerPool.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
BackgroundWorkerPool* s_BackgroundPool = nullptr;

struct alignas(16) CallbackRecord
{
    BackgroundWorkerPool::MainThreadCallback function;
    void* userData;
};

// A callback node keeps its record in its first payload word for its whole life.
CallbackRecord* RecordOf(LockFreeQueueNode* node)
{
    return static_cast<CallbackRecord*>(node->payload[0]);
}
} // namespace

void CreateBackgroundWorkerPool()
{
    if (s_BackgroundPool != nullptr)
        return;
    BackgroundWorkerPool* pool = VELTO_NEW_ALIGNED(BackgroundWorkerPool, kLabelThread, 16)();
    pool->m_Pool = VELTO_NEW_ALIGNED(JobWorkerPool, kLabelJobScheduler, alignof(JobWorkerPool))(
        BackgroundWorkerPool::kWorkerCount, BackgroundWorkerPool::kWorkerTempAllocatorSize, -1, 2, "BackgroundWorker",
        "BackgroundWorker");
    pool->m_Pool->SetPriority(Thread::kLowestPriority);
    pool->m_Callbacks = CreateLockFreeQueue(kLabelThread);
    pool->m_FreeCallbackNodes = CreateLockFreeStack();
    s_BackgroundPool = pool;
}

void DestroyBackgroundWorkerPool()
{
    BackgroundWorkerPool* pool = s_BackgroundPool;
    if (pool == nullptr)
        return;
    pool->m_Pool->RequestQuit(kJobQuitWhenNoWorkLeft);
    VELTO_DELETE(pool->m_Pool, kLabelJobScheduler);
    while (LockFreeQueueNode* node = pool->m_Callbacks->Dequeue())
        pool->m_FreeCallbackNodes->Push(&node->link);
    for (LockFreeLink* link = pool->m_FreeCallbackNodes->PopAll(); link != nullptr;)
    {
        LockFreeQueueNode* node = reinterpret_cast<LockFreeQueueNode*>(link);
        link = LoadLink(link);
        FreeWithLabel(RecordOf(node), pool->m_Label);
        FreeWithLabel(node, pool->m_Label);
    }
    DestroyLockFreeQueue(pool->m_Callbacks, kLabelThread);
    DestroyLockFreeStack(pool->m_FreeCallbackNodes);
    s_BackgroundPool = nullptr;
    VELTO_DELETE(pool, kLabelThread);
}

BackgroundWorkerPool* GetBackgroundWorkerPool()
{
    return s_BackgroundPool;
}

JobTicket BackgroundWorkerPool::SubmitJobAfter(JobFunction function, void* userData, const JobTicket& dependency)
{
    return m_Pool->SubmitJob(function, userData, dependency.set, dependency.tag, kJobStartQueued);
}

void BackgroundWorkerPool::PostToMainThread(MainThreadCallback function, void* userData)
{
    LockFreeQueueNode* node = reinterpret_cast<LockFreeQueueNode*>(m_FreeCallbackNodes->Pop());
    if (node == nullptr)
    {
        node = static_cast<LockFreeQueueNode*>(
            MallocWithLabel(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode), m_Label, 0, __FILE__, __LINE__));
        CallbackRecord* record = static_cast<CallbackRecord*>(
            MallocWithLabel(sizeof(CallbackRecord), alignof(CallbackRecord), m_Label, 0, __FILE__, __LINE__));
        if (node == nullptr || record == nullptr)
        {
            FreeWithLabel(node, m_Label);
            FreeWithLabel(record, m_Label);
            return;
        }
        node->payload[0] = record;
        node->payload[1] = nullptr;
        node->payload[2] = nullptr;
    }
    CallbackRecord* record = RecordOf(node);
    record->function = function;
    record->userData = userData;
    m_Callbacks->Enqueue(node);
}

void BackgroundWorkerPool::RunMainThreadCallbacks()
{
    while (LockFreeQueueNode* node = m_Callbacks->Dequeue())
    {
        const CallbackRecord* record = RecordOf(node);
        record->function(record->userData);
        m_FreeCallbackNodes->Push(&node->link);
    }
}
