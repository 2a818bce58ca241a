#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <algorithm>
#include <new>

namespace
{

// Guards the creation of every pair's queue. Built on first use: pairs are made during start-up.
Mutex& QueueCreationMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

} // namespace

struct ThreadRoutedAllocator::FreeQueue
{
    void** entries = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    MemoryAllocator* target;
    MemoryAllocator* arrayAllocator;
    Mutex mutex;

    FreeQueue(MemoryAllocator* targetAllocator, MemoryAllocator* entriesAllocator)
        : target(targetAllocator), arrayAllocator(entriesAllocator)
    {
    }
};

constinit thread_local int8_t ThreadRoutedAllocator::t_CallerIsMainThread = -1;

int8_t ThreadRoutedAllocator::LearnCallerIsMainThread()
{
    t_CallerIsMainThread = IsMainThread() ? 1 : 0;
    return t_CallerIsMainThread;
}

ThreadRoutedAllocator::ThreadRoutedAllocator(const char* name, DynamicHeapAllocator* mainMember,
                                             DynamicHeapAllocator* threadMember)
    : MemoryAllocator(name), m_Main(mainMember), m_Thread(threadMember)
{
}

DynamicHeapAllocator* ThreadRoutedAllocator::CallerMember() const
{
    return CallerIsMainThread() ? m_Main : m_Thread;
}

DynamicHeapAllocator* ThreadRoutedAllocator::OtherMember() const
{
    return CallerIsMainThread() ? m_Thread : m_Main;
}

void ThreadRoutedAllocator::Flush(FreeQueue* queue)
{
    MutexLock lock(queue->mutex);
    m_Pending.store(false, std::memory_order_release);
    for (size_t i = 0; i < queue->count; ++i)
        queue->target->Deallocate(queue->entries[i]);
    queue->count = 0;
}

void ThreadRoutedAllocator::FlushPending()
{
    if (FreeQueue* queue = m_Queue.load(std::memory_order_acquire))
        Flush(queue);
}

ThreadRoutedAllocator::FreeQueue* ThreadRoutedAllocator::GetOrCreateQueue()
{
    FreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue != nullptr)
        return queue;
    MutexLock lock(QueueCreationMutex());
    queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
    {
        queue = VELTO_NEW(FreeQueue, kLabelManager)(m_Main, m_Thread);
        m_Queue.store(queue, std::memory_order_release);
    }
    return queue;
}

bool ThreadRoutedAllocator::TryDeallocateOffMainThread(void* p)
{
    if (m_Thread->DynamicHeapAllocator::TryDeallocate(p))
        return true;
    // Only blocks the main member really holds are queued for it; anything else is left to the
    // manager's owner search, which frees it where it lives.
    if (!m_Main->Contains(p))
        return false;

    FreeQueue* queue = GetOrCreateQueue();
    if (queue == nullptr)
    {
        CoreLogReport("Could not create the deferred-free queue; a block of the main heap is leaked.", kLogModeError,
                      __FILE__, __LINE__);
        return true;
    }
    MutexLock lock(queue->mutex);
    if (queue->count == queue->capacity)
    {
        size_t capacity = std::max(kMinimumQueueCapacity, queue->capacity * 2);
        void* grown = queue->arrayAllocator->Reallocate(queue->entries, capacity * sizeof(void*), 16);
        if (grown == nullptr)
        {
            // The main heap may not be touched off the main thread: keep the queue as it is and leak p.
            CoreLogReport("Could not grow the deferred-free queue; a block of the main heap is leaked.", kLogModeError,
                          __FILE__, __LINE__);
            return true;
        }
        queue->entries = static_cast<void**>(grown);
        queue->capacity = capacity;
    }
    queue->entries[queue->count++] = p;
    m_Pending.store(true, std::memory_order_release);
    return true;
}

void ThreadRoutedAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* ThreadRoutedAllocator::Reallocate(void* p, size_t size, int alignment)
{
    DynamicHeapAllocator* member = CallerMember();
    if (member->Contains(p))
        return member->Reallocate(p, size, alignment);

    // A block of neither member has no size here to copy by; the manager moves it from its owner.
    DynamicHeapAllocator* other = OtherMember();
    if (!other->Contains(p))
        return nullptr;
    // Freed through the pair, so that a main-member block freed off the main thread is queued.
    return MoveToNewBlock(*member, p, other->GetPtrSize(p), size, alignment);
}

bool ThreadRoutedAllocator::Contains(const void* p) const
{
    return CallerMember()->Contains(p) || OtherMember()->Contains(p);
}

size_t ThreadRoutedAllocator::GetPtrSize(const void* p) const
{
    DynamicHeapAllocator* member = CallerMember();
    if (member->Contains(p))
        return member->GetPtrSize(p);
    return OtherMember()->GetPtrSize(p);
}

bool ThreadRoutedAllocator::CheckIntegrity()
{
    bool valid = m_Thread->CheckIntegrity();
    if (CallerIsMainThread())
        valid = m_Main->CheckIntegrity() && valid;
    return valid;
}

size_t ThreadRoutedAllocator::GetAllocatedMemorySize() const
{
    return m_Main->GetAllocatedMemorySize() + (m_Thread ? m_Thread->GetAllocatedMemorySize() : 0);
}

size_t ThreadRoutedAllocator::GetReservedMemorySize() const
{
    return m_Main->GetReservedMemorySize() + (m_Thread ? m_Thread->GetReservedMemorySize() : 0);
}

size_t ThreadRoutedAllocator::GetBookKeepingMemorySize() const
{
    return m_Main->GetBookKeepingMemorySize() + (m_Thread ? m_Thread->GetBookKeepingMemorySize() : 0);
}

size_t ThreadRoutedAllocator::ReadQueue(size_t FreeQueue::*field) const
{
    FreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return 0;
    MutexLock lock(queue->mutex);
    return queue->*field;
}

size_t ThreadRoutedAllocator::GetQueuedFreeCount() const
{
    return ReadQueue(&FreeQueue::count);
}

size_t ThreadRoutedAllocator::GetQueuedFreeCapacity() const
{
    return ReadQueue(&FreeQueue::capacity);
}

void ThreadRoutedAllocator::FrameMaintenance(bool cleanup)
{
    FreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return;
    Flush(queue);
    if (!cleanup)
        return;
    {
        MutexLock lock(queue->mutex);
        queue->arrayAllocator->Deallocate(queue->entries);
        queue->entries = nullptr;
        queue->capacity = 0;
    }
    ThreadCleanup();
}

void ThreadRoutedAllocator::ThreadCleanup()
{
    if (!CallerIsMainThread())
        return;
    FreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return;
    Flush(queue);
    m_Queue.store(nullptr, std::memory_order_release);
    if (queue->entries != nullptr)
        queue->arrayAllocator->Deallocate(queue->entries);
    DeleteObjectWithLabel(queue, kLabelManager);
}
