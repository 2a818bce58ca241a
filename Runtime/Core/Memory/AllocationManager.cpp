#include "Runtime/Core/Memory/AllocationManager.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationOverflowReport.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace
{

constexpr size_t ArenaSlot(size_t size)
{
    return (size + 15) & ~size_t(15);
}

// The manager, its fallback heap and the objects of start-up: five routed pairs of two heaps each,
// the job temporary allocator and the thread allocator.
constexpr size_t kArenaSize =
    ArenaSlot(sizeof(AllocationManager)) + ArenaSlot(sizeof(DynamicHeapAllocator)) +
    5 * (2 * ArenaSlot(sizeof(DynamicHeapAllocator)) + ArenaSlot(sizeof(ThreadRoutedAllocator))) +
    ArenaSlot(sizeof(ThreadsafeLinearAllocator)) + ArenaSlot(sizeof(ThreadLocalAllocator));
static_assert(kArenaSize % 16 == 0 && kArenaSize < 16 * 1024, "the early arena holds the start-up objects");

alignas(16) unsigned char g_Arena[kArenaSize];
size_t g_ArenaCursor = 0;

void* ReserveArena(size_t size)
{
    size_t slot = ArenaSlot(size);
    if (g_ArenaCursor + slot > kArenaSize)
    {
        // Only a change to the fixed set of start-up objects can get here.
        CoreLogConsole("The allocation manager's early arena is full.\n");
        std::abort();
    }
    void* place = g_Arena + g_ArenaCursor;
    g_ArenaCursor += slot;
    return place;
}

template <typename T, typename... Args>
T* PlaceInArena(Args&&... args)
{
    static_assert(alignof(T) <= 16);
    return new (ReserveArena(sizeof(T))) T(std::forward<Args>(args)...);
}

inline bool IsBuiltinLabel(MemoryLabel label)
{
    return uint32_t(label) < uint32_t(kBuiltinMemoryLabelCount);
}

// Rounds the alignment up to a multiple of 16 and refuses requests too large to serve; null when
// refused (after the report).
inline bool CheckRequest(size_t size, size_t alignment, uint32_t options, size_t* rounded)
{
    size_t a = ((alignment - 1) | 15) + 1;
    if (!detail::LeavesHeadroom(size, a)) [[unlikely]]
    {
        ReportAllocationOverflow(options, __FILE__, __LINE__);
        return false;
    }
    if ((a & (a - 1)) != 0) [[unlikely]]
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "Invalid memory alignment %zu: it must be a power of two.", alignment);
        return false;
    }
    *rounded = a;
    return true;
}
// The pair behind each built-in label whose common case the entry points serve without the manager
// (see AllocateWaitingBlock); null for every other label. Only the main thread sees the table, and only
// once the manager routes by label: a thread-local pointer needs no global address, and it answers
// whether the caller is the main thread in the same load.
ThreadRoutedAllocator* g_WaitingPairs[kBuiltinMemoryLabelCount];
constinit thread_local ThreadRoutedAllocator* const* t_WaitingPairs = nullptr;
} // namespace

AllocationManager* detail::g_AllocationManager = nullptr;

void* detail::AllocateWaitingBlock(size_t size, MemoryLabel label)
{
    // Size 0 wraps past the bound and goes the whole way, to be served as 1 byte.
    if (uint32_t(label) >= uint32_t(kBuiltinMemoryLabelCount) || size - 1 >= DynamicHeapAllocator::kLargestWaitingSize)
        return nullptr;
    ThreadRoutedAllocator* const* pairs = t_WaitingPairs;
    if (pairs == nullptr)
        return nullptr;
    ThreadRoutedAllocator* pair = pairs[label];
    return pair != nullptr ? pair->TakeWaitingOnMainThread(size) : nullptr;
}

bool detail::FreeToWaitingBlock(void* p, MemoryLabel label)
{
    if (uint32_t(label) >= uint32_t(kBuiltinMemoryLabelCount))
        return false;
    ThreadRoutedAllocator* const* pairs = t_WaitingPairs;
    if (pairs == nullptr)
        return false;
    ThreadRoutedAllocator* pair = pairs[label];
    return pair != nullptr && pair->GiveWaitingOnMainThread(p);
}

AllocationManager& detail::CreateAllocationManager()
{
    // No lock: the first call comes from static initialisation, before any other thread exists.
    if (g_AllocationManager == nullptr)
        g_AllocationManager = new (ReserveArena(sizeof(AllocationManager))) AllocationManager();
    return *g_AllocationManager;
}

void InitializeMainThreadMemory()
{
    GetAllocationManager().InitializeMainThread();
}

void FreeMemoryFromOwner(void* p)
{
    if (p != nullptr)
        GetAllocationManager().DeallocateFromOwner(p);
}

AllocationManager::AllocationManager()
{
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomSlots[i] = uintptr_t(i + 1);
    m_FallbackHeap = PlaceInArena<DynamicHeapAllocator>(1024 * 1024, 0, true, "ALLOC_FALLBACK");
    for (LabelRoute& route : m_Routes)
        route = {m_FallbackHeap, 0};
}

MemoryAllocator* AllocationManager::GetFallbackHeap() const
{
    return m_FallbackHeap;
}

void AllocationManager::Register(MemoryAllocator* allocator, MemoryAllocator* mainMember, MemoryAllocator* threadMember)
{
    if (m_AllocatorCount < kMaxRegisteredAllocators)
        m_Allocators[m_AllocatorCount++] = {allocator, mainMember, threadMember};
}

void AllocationManager::CreateNamedAllocators()
{
    struct PairPlan
    {
        const char* name;
        const char* mainName;
        size_t mainBlockSize;
        const char* threadName;
        size_t threadBlockSize;
        size_t threshold;
    };
    constexpr size_t MB = 1024 * 1024;
    constexpr PairPlan kPairs[] = {
        {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", 4 * MB, "ALLOC_DEFAULT_THREAD", 1 * MB, 1024},
        {"ALLOC_GFX", "ALLOC_GFX_MAIN", 4 * MB, "ALLOC_GFX_THREAD", 1 * MB, 0},
        {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", 8 * MB, "ALLOC_CACHEOBJECTS_THREAD", 2 * MB, 0},
        {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", 4 * MB, "ALLOC_TYPETREE_THREAD", 1 * MB, 0},
        {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", 4 * MB, "ALLOC_PROFILER_THREAD", 4 * MB, 0},
    };
    ThreadRoutedAllocator* pairs[5];
    for (int i = 0; i < 5; ++i)
    {
        const PairPlan& plan = kPairs[i];
        auto* main = PlaceInArena<DynamicHeapAllocator>(plan.mainBlockSize, plan.threshold, false, plan.mainName);
        auto* thread = PlaceInArena<DynamicHeapAllocator>(plan.threadBlockSize, plan.threshold, true, plan.threadName);
        pairs[i] = PlaceInArena<ThreadRoutedAllocator>(plan.name, main, thread);
        Register(pairs[i], main, thread);
        // The job temporary allocator stands between the default and the graphics pair.
        if (i == 0)
            Register(PlaceInArena<ThreadsafeLinearAllocator>(1 * MB, 64, "ALLOC_TEMP_JOB"), nullptr, nullptr);
    }
    ThreadRoutedAllocator* defaultPair = pairs[0];
    MemoryAllocator* tempJob = m_Allocators[1].allocator;

    for (LabelRoute& route : m_Routes)
        route = {defaultPair, 0};
    auto route = [this](MemoryLabel label, MemoryAllocator* allocator, MemoryLabel threadLabel) {
        m_Routes[label] = {allocator, threadLabel};
    };
    route(kLabelTempAlloc, defaultPair, kLabelTempJobAlloc);
    route(kLabelTempJobAlloc, tempJob, 0);
    route(kLabelThread, defaultPair->GetThreadMember(), 0);
    for (MemoryLabel label : {kLabelDynamicGeometry, kLabelVertexData, kLabelImmediateGeometry, kLabelGeometry,
                              kLabelBatchedGeometry, kLabelTexture})
        route(label, pairs[1], kLabelGfxThread);
    route(kLabelGfxThread, pairs[1]->GetThreadMember(), 0);
    for (MemoryLabel label : {kLabelTextureCache, kLabelSerialization, kLabelFile})
        route(label, pairs[2], 0);
    for (MemoryLabel label : {kLabelProfiler, kLabelMemoryProfiler, kLabelMemoryProfilerString})
        route(label, pairs[4], 0);
    route(kLabelTypeTree, pairs[3], 0);
    for (LabelRoute& entry : m_Routes)
    {
        if (entry.allocator == defaultPair)
            entry.threadLabel = kLabelThread;
    }
    m_Routes[kLabelBootstrap].allocator = m_FallbackHeap;
    // The pairs are called without the allocator table (see Allocate in the header).
    for (LabelRoute& entry : m_Routes)
    {
        for (ThreadRoutedAllocator* pair : pairs)
        {
            if (entry.allocator == pair)
                entry.pair = pair;
        }
    }
}

void AllocationManager::InitializeMainThread()
{
    if (!IsMainThread() || m_MainThreadInitialized)
        return;
    CreateNamedAllocators();
    m_TempThreadAllocator = PlaceInArena<ThreadLocalAllocator>("ALLOC_TEMP_THREAD");
    m_Routes[kLabelTempAlloc] = {m_TempThreadAllocator, kLabelTempJobAlloc};
    Register(m_TempThreadAllocator, nullptr, nullptr);
    m_MainThreadInitialized = true;
    m_Ready = true;
    // The routes are final now. "TempAlloc" has left its pair; every other label a pair serves frees
    // and allocates its common case as Allocate and Deallocate would through that pair.
    for (int label = 0; label < kBuiltinMemoryLabelCount; ++label)
    {
        ThreadRoutedAllocator* pair = m_Routes[label].pair;
        if (pair != nullptr && pair->GetMainMember()->CanServeWaitingFastPath())
            g_WaitingPairs[label] = pair;
    }
    t_WaitingPairs = g_WaitingPairs;
    CreateThreadStack(kMainThreadTempAllocatorSize, kLabelTempJobAlloc);
}

void AllocationManager::CreateThreadStack(size_t size, MemoryLabel fallbackLabel)
{
    if (m_TempThreadAllocator == nullptr || m_TempThreadAllocator->GetThreadAllocator() != nullptr)
        return;
    TempStackAllocator* stack =
        VELTO_NEW_ALIGNED(TempStackAllocator, kLabelManager, 16)(size, fallbackLabel, "ALLOC_TEMP_THREAD");
    if (stack != nullptr)
        m_TempThreadAllocator->ThreadInitialize(stack);
}

void AllocationManager::ThreadInitialize(size_t tempAllocatorSize)
{
    if (IsMainThread())
    {
        InitializeMainThread();
        return;
    }
    CreateThreadStack(tempAllocatorSize, kLabelTempOverflow);
}

void AllocationManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i].allocator->ThreadCleanup();
}

void AllocationManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i].allocator->FrameMaintenance(cleanup);
}

void AllocationManager::TempAllocatorFrameMaintenance()
{
    if (m_TempThreadAllocator != nullptr)
        m_TempThreadAllocator->FrameMaintenance(false);
}

// Built-in labels pass unchanged. A custom label must name a used slot; anything else would read
// outside the tables or call a null allocator, so it is reported and served as "Default".
MemoryLabel AllocationManager::CheckedLabel(MemoryLabel label) const
{
    if (IsBuiltinLabel(label))
        return label;
    uint32_t slot = uint32_t(label) - uint32_t(kFirstCustomMemoryLabel);
    if (label >= kFirstCustomMemoryLabel && slot < uint32_t(kMaxCustomAllocators) &&
        IsCustomSlotUsed(m_CustomSlots[slot]))
        return label;
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Memory label %d has no allocator; the memory is served under \"Default\".", int(label));
    return kLabelDefault;
}

MemoryAllocator* AllocationManager::RouteLabel(MemoryLabel label) const
{
    if (IsBuiltinLabel(label)) [[likely]]
        return m_Routes[label].allocator;
    label = CheckedLabel(label);
    if (IsBuiltinLabel(label))
        return m_Routes[label].allocator;
    return reinterpret_cast<MemoryAllocator*>(m_CustomSlots[label - kFirstCustomMemoryLabel]);
}

void* AllocationManager::AllocateSlow(size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                      const char* file, int32_t line)
{
    if (size == 0)
        size = 1;
    size_t a;
    if (!CheckRequest(size, alignment, options, &a))
        return nullptr;
    if (!m_Ready) [[unlikely]]
        return m_FallbackHeap->Allocate(size, int(a));
    return AllocateRouted(size, a, label, options, file, line);
}

void* AllocationManager::AllocateRouted(size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                        const char* file, int32_t line)
{
    if (label == kLabelTempAlloc)
    {
        // The thread allocator's work, without its forwarding call.
        if (TempStackAllocator* stack = ThreadLocalAllocator::GetCurrentThreadStack())
        {
            if (void* p = stack->Allocate(size, int(alignment)))
                return p;
        }
        label = kLabelTempOverflow;
    }
    void* p = RouteLabel(label)->Allocate(size, int(alignment));
    if (p == nullptr && (options & kAllocateOptionCallerHandlesFailure) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
    return p;
}

void AllocationManager::DeallocateSlow(void* p, MemoryLabel label)
{
    if (!m_Ready)
    {
        DeallocateFromOwner(p);
        return;
    }
    if (label == kLabelTempAlloc)
    {
        if (TempStackAllocator* stack = ThreadLocalAllocator::GetCurrentThreadStack())
        {
            stack->TryDeallocate(p);
            return;
        }
        label = kLabelTempOverflow;
    }
    // A block the label's allocator does not hold (one freed under the wrong label) is freed where it
    // lives; dropping it there would leak it.
    MemoryAllocator* allocator =
        uint32_t(label) <= uint32_t(kLabelTempOverflow) ? m_Routes[label].allocator : RouteLabel(label);
    if (!allocator->TryDeallocate(p))
        DeallocateFromOwner(p);
}

void AllocationManager::DeallocateFromOwner(void* p)
{
    if (MemoryAllocator* owner = FindAllocatorContaining(p))
    {
        owner->Deallocate(p);
        return;
    }
    if (!m_Ready)
        return;
    // A block of another thread's temporary stack is missed by the search, which asks only the calling
    // thread's stack. It is no block of the C library, and that stack is not this thread's to change.
    if (m_TempThreadAllocator != nullptr && m_TempThreadAllocator->AnyStackHolds(p))
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "Freeing %p, a block of another thread's temporary stack; it is left in place.", p);
        return;
    }
    // Memory of the C library can come back this way (a block handed over by a system library).
#ifndef NDEBUG
    CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                        "Freeing %p, which no allocator holds; it is handed to the C library.", p);
#endif
    std::free(p);
}

MemoryAllocator* AllocationManager::FindAllocatorContaining(const void* p)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        MemoryAllocator* allocator = m_Allocators[i].allocator;
        if (allocator->IsAssignedToThread() && allocator->Contains(p))
            return allocator;
    }
    if (m_FallbackHeap->Contains(p))
        return m_FallbackHeap;
    {
        MutexLock lock(m_CustomMutex);
        for (uintptr_t value : m_CustomSlots)
        {
            if (IsCustomSlotUsed(value) && reinterpret_cast<MemoryAllocator*>(value)->Contains(p))
                return reinterpret_cast<MemoryAllocator*>(value);
        }
    }
    if (m_TempThreadAllocator != nullptr && m_TempThreadAllocator->Contains(p))
        return m_TempThreadAllocator;
    return nullptr;
}

void* AllocationManager::Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                    const char* file, int32_t line)
{
    if (p == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    size_t a;
    if (!CheckRequest(size, alignment, options, &a))
        return nullptr;
    if (!m_Ready) [[unlikely]]
        return m_FallbackHeap->Reallocate(p, size, int(a));

    const bool reportFailure = (options & kAllocateOptionCallerHandlesFailure) == 0;
    if (uint32_t(label) <= uint32_t(kLabelTempOverflow))
    {
        MemoryAllocator* allocator = label == kLabelTempAlloc ? m_TempThreadAllocator : m_Routes[label].allocator;
        if (void* resized = allocator->Reallocate(p, size, int(a)))
            return resized;
        // Once more under "TempOverflow". A block that allocator does not hold (one still on the
        // thread's stack, or one made under another label) moves out of its owner instead of being
        // handed to a stranger.
        MemoryAllocator* overflow = m_Routes[kLabelTempOverflow].allocator;
        if (!overflow->Contains(p))
            return Relocate(p, size, a, kLabelTempOverflow, options, file, line);
        if (label != kLabelTempOverflow)
        {
            if (void* resized = overflow->Reallocate(p, size, int(a)))
                return resized;
        }
        if (reportFailure)
            ReportOutOfMemory(size, a, kLabelTempOverflow, line, file);
        return nullptr;
    }

    MemoryAllocator* allocator = RouteLabel(label);
    if (allocator->Contains(p))
    {
        void* resized = allocator->Reallocate(p, size, int(a));
        if (resized == nullptr && reportFailure)
            ReportOutOfMemory(size, a, label, line, file);
        return resized;
    }
    return Relocate(p, size, a, label, options, file, line);
}

// Moves a block that the label's allocator does not hold into a new block of the label.
void* AllocationManager::Relocate(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                  const char* file, int32_t line)
{
    MemoryAllocator* owner = FindAllocatorContaining(p);
    if (owner == nullptr)
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            "Reallocating %p, which no allocator holds; the block is left as it is.", p);
        return nullptr;
    }
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, std::min(size, owner->GetPtrSize(p)));
    DeallocateFromOwner(p);
    return moved;
}

MemoryAllocator* AllocationManager::GetAllocator(MemoryLabel label) const
{
    if (IsBuiltinLabel(label))
        return m_Routes[label].allocator;
    uint32_t slot = uint32_t(label) - uint32_t(kFirstCustomMemoryLabel);
    if (label < kFirstCustomMemoryLabel || slot >= uint32_t(kMaxCustomAllocators) ||
        !IsCustomSlotUsed(m_CustomSlots[slot]))
        return nullptr;
    return reinterpret_cast<MemoryAllocator*>(m_CustomSlots[slot]);
}

MemoryLabel AllocationManager::GetCorrespondingThreadLabel(MemoryLabel label) const
{
    if (!IsBuiltinLabel(label))
        return label;
    MemoryLabel threadLabel = m_Routes[label].threadLabel;
    return threadLabel != 0 ? threadLabel : label;
}

MemoryLabel AllocationManager::RegisterCustomAllocator(MemoryAllocator* allocator)
{
    MutexLock lock(m_CustomMutex);
    if (allocator == nullptr || m_FirstFreeCustomSlot >= uintptr_t(kMaxCustomAllocators))
    {
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__,
                            allocator ? "No free custom allocator slot: at most %d custom allocators can be registered."
                                      : "A null custom allocator cannot be registered (limit %d).",
                            kMaxCustomAllocators);
        return -1;
    }
    uintptr_t slot = m_FirstFreeCustomSlot;
    m_FirstFreeCustomSlot = m_CustomSlots[slot];
    m_CustomSlots[slot] = reinterpret_cast<uintptr_t>(allocator);
    return MemoryLabel(kFirstCustomMemoryLabel + MemoryLabel(slot));
}

void AllocationManager::RemoveCustomAllocator(MemoryLabel label)
{
    MutexLock lock(m_CustomMutex);
    uint32_t slot = uint32_t(label) - uint32_t(kFirstCustomMemoryLabel);
    if (label < kFirstCustomMemoryLabel || slot >= uint32_t(kMaxCustomAllocators) ||
        !IsCustomSlotUsed(m_CustomSlots[slot]))
    {
        // Freeing a free slot again would loop the free list.
        CoreLogReportFormat(kLogModeError, __FILE__, __LINE__, "Memory label %d is not a registered custom allocator.",
                            int(label));
        return;
    }
    m_CustomSlots[slot] = m_FirstFreeCustomSlot;
    m_FirstFreeCustomSlot = slot;
}

MemoryAllocator* AllocationManager::GetCustomAllocator(MemoryLabel label)
{
    MutexLock lock(m_CustomMutex);
    if (IsBuiltinLabel(label))
        return nullptr;
    return GetAllocator(label);
}

MemoryAllocator* AllocationManager::GetAllocatorAt(int index) const
{
    return index >= 0 && index < m_AllocatorCount ? m_Allocators[index].allocator : nullptr;
}

int AllocationManager::GetAllocatorIndex(const MemoryAllocator* allocator) const
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        if (m_Allocators[i].allocator == allocator)
            return i;
    }
    return m_AllocatorCount;
}

const char* AllocationManager::GetAllocatorName(int index) const
{
    MemoryAllocator* allocator = GetAllocatorAt(index);
    return allocator ? allocator->GetName() : "Custom";
}

bool AllocationManager::CheckIntegrity(MemoryLabel label) const
{
    MemoryAllocator* allocator = GetAllocator(label);
    return allocator == nullptr || allocator->CheckIntegrity();
}

uint32_t AllocationManager::SumOverAllocators(size_t (MemoryAllocator::*bytes)() const)
{
    size_t total = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += (m_Allocators[i].allocator->*bytes)();
    MutexLock lock(m_CustomMutex);
    for (uintptr_t value : m_CustomSlots)
        total += IsCustomSlotUsed(value) ? (reinterpret_cast<MemoryAllocator*>(value)->*bytes)() : 0;
    return uint32_t(total);
}

uint32_t AllocationManager::GetTotalAllocatedMemory()
{
    return SumOverAllocators(&MemoryAllocator::GetAllocatedMemorySize);
}

uint32_t AllocationManager::GetTotalReservedMemory()
{
    return SumOverAllocators(&MemoryAllocator::GetReservedMemorySize);
}

uint32_t AllocationManager::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

uint32_t AllocationManager::GetProfilerAllocatedMemory() const
{
    return uint32_t(m_Routes[kLabelProfiler].allocator->GetAllocatedMemorySize());
}

size_t AllocationManager::GetTempAllocatorSize() const
{
    TempStackAllocator* stack = m_TempThreadAllocator ? m_TempThreadAllocator->GetThreadAllocator() : nullptr;
    return stack ? stack->GetBlockSize() : 0;
}

bool AllocationManager::SetTempAllocatorRequestedSize(size_t size)
{
    if (m_TempThreadAllocator == nullptr || size < kMinimumTempAllocatorSize)
        return false;
    TempStackAllocator* stack = m_TempThreadAllocator->GetThreadAllocator();
    if (stack == nullptr)
        return false;
    stack->SetRequestedBlockSize(size);
    return true;
}
