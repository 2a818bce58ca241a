#include "Runtime/Core/Memory/ThreadLocalAllocator.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace
{

std::atomic<int> g_InstanceCount{0};

// Guards the tables of every instance. Built on first use: the allocator may be constructed while
// static initialisation is still running.
Mutex& TableMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}
} // namespace

constinit thread_local TempStackAllocator* ThreadLocalAllocator::t_ThreadStack = nullptr;

ThreadLocalAllocator::ThreadLocalAllocator(const char* name) : MemoryAllocator(name)
{
    if (g_InstanceCount.fetch_add(1, std::memory_order_relaxed) != 0)
        CoreLogReport("Only one instance of the TLS allocator is allowed because of TLS implementation", kLogModeError,
                      __FILE__, __LINE__);
}

ThreadLocalAllocator::~ThreadLocalAllocator()
{
    g_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

void* ThreadLocalAllocator::Allocate(size_t size, int alignment)
{
    TempStackAllocator* stack = t_ThreadStack;
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

void* ThreadLocalAllocator::Reallocate(void* p, size_t size, int alignment)
{
    TempStackAllocator* stack = t_ThreadStack;
    return stack ? stack->Reallocate(p, size, alignment) : nullptr;
}

void ThreadLocalAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool ThreadLocalAllocator::TryDeallocate(void* p)
{
    TempStackAllocator* stack = t_ThreadStack;
    return stack ? stack->TryDeallocate(p) : false;
}

bool ThreadLocalAllocator::Contains(const void* p) const
{
    TempStackAllocator* stack = t_ThreadStack;
    return stack ? stack->Contains(p) : false;
}

size_t ThreadLocalAllocator::GetPtrSize(const void* p) const
{
    TempStackAllocator* stack = t_ThreadStack;
    return stack ? stack->GetPtrSize(p) : 0;
}

bool ThreadLocalAllocator::IsAssignedToThread() const
{
    return t_ThreadStack != nullptr;
}

// The sums read other threads' counters without the lock: a figure for reports, not an invariant.
size_t ThreadLocalAllocator::SumOverStacks(size_t (MemoryAllocator::*bytes)() const) const
{
    size_t total = 0;
    for (const TempStackAllocator* stack : m_Stacks)
        total += stack ? (stack->*bytes)() : 0;
    return total;
}

size_t ThreadLocalAllocator::GetAllocatedMemorySize() const
{
    return SumOverStacks(&MemoryAllocator::GetAllocatedMemorySize);
}

size_t ThreadLocalAllocator::GetReservedMemorySize() const
{
    return SumOverStacks(&MemoryAllocator::GetReservedMemorySize);
}

size_t ThreadLocalAllocator::GetBookKeepingMemorySize() const
{
    return SumOverStacks(&MemoryAllocator::GetBookKeepingMemorySize);
}

// Under the table lock no listed stack is destroyed. A stack's block moves only while the stack is
// empty, and then it holds nothing that could be freed.
bool ThreadLocalAllocator::AnyStackHolds(const void* p) const
{
    MutexLock lock(TableMutex());
    for (const TempStackAllocator* stack : m_Stacks)
    {
        if (stack != nullptr && stack->GetBlockStart() != nullptr &&
            uintptr_t(p) - uintptr_t(stack->GetBlockStart()) < stack->GetBlockSize())
            return true;
    }
    return false;
}

// Swaps the first table entry holding from for to (all 128 taken: the stack is bound but not listed).
void ThreadLocalAllocator::ReplaceTableEntry(TempStackAllocator* from, TempStackAllocator* to)
{
    MutexLock lock(TableMutex());
    for (TempStackAllocator*& entry : m_Stacks)
    {
        if (entry == from)
        {
            entry = to;
            return;
        }
    }
}

void ThreadLocalAllocator::ThreadInitialize(MemoryAllocator* allocator)
{
    TempStackAllocator* stack = static_cast<TempStackAllocator*>(allocator);
    t_ThreadStack = stack;
    ReplaceTableEntry(nullptr, stack);
}

void ThreadLocalAllocator::ThreadCleanup()
{
    TempStackAllocator* stack = t_ThreadStack;
    if (stack == nullptr)
        return;
    t_ThreadStack = nullptr;
    ReplaceTableEntry(stack, nullptr);
    DeleteObjectWithLabel(stack, kLabelManager);
}
void ThreadLocalAllocator::FrameMaintenance(bool cleanup)
{
    if (TempStackAllocator* stack = t_ThreadStack)
        stack->FrameMaintenance(cleanup);
}
