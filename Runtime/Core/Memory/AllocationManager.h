#pragma once

// The process-wide object behind every labelled allocation. It lives with its allocators in a static
// arena, so it serves the very first allocation of the process (made by static initialisers) from its
// fallback heap. InitializeMainThreadMemory then creates the named allocators and the label routing;
// from then on each built-in label goes to one allocator with one table lookup and no lock.
//
// Every thread gets its own temporary stack through ThreadInitialize and loses it in ThreadCleanup.
// Nothing here is torn down before the process ends.

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"
#include "Runtime/Core/Memory/ThreadRoutedAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>

class AllocationManager;
class DynamicHeapAllocator;

namespace detail
{
AllocationManager& CreateAllocationManager();
}

class AllocationManager
{
public:
    static constexpr int kMaxRegisteredAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    // Sizes of the main thread's temporary stack and the smallest size a thread may ask for.
    static constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;
    static constexpr size_t kMinimumTempAllocatorSize = 1024 * 1024;

    AllocationManager(const AllocationManager&) = delete;
    AllocationManager& operator=(const AllocationManager&) = delete;

    // The entry points of LabelledAllocation.h end here. Allocate and Deallocate are inline below: for a
    // built-in label they are one table lookup and one call: the routed pairs' choice of member is
    // inline, so the call goes straight to the member heap (the temporary stack's common case never
    // comes here).
    void* Allocate(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file, int32_t line);
    void* Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                     int32_t line);
    void Deallocate(void* p, MemoryLabel label);
    // Frees p wherever it lives; a pointer no allocator knows is handed to the C library.
    void DeallocateFromOwner(void* p);
    // The allocator holding p, or null.
    MemoryAllocator* FindAllocatorContaining(const void* p);

    // Creates the named allocators and the main thread's stack; does nothing off the main thread or
    // the second time.
    void InitializeMainThread();
    // On the main thread before its initialisation this is that initialisation; elsewhere it gives the
    // calling thread a temporary stack of the given size.
    void ThreadInitialize(size_t tempAllocatorSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void TempAllocatorFrameMaintenance();

    // The allocator serving a label (null for a free custom slot or an invalid label).
    MemoryAllocator* GetAllocator(MemoryLabel label) const;
    // The label whose memory may be freed on any thread.
    MemoryLabel GetCorrespondingThreadLabel(MemoryLabel label) const;

    // The new custom label (138 on), or -1 with an error when all slots are taken.
    MemoryLabel RegisterCustomAllocator(MemoryAllocator* allocator);
    void RemoveCustomAllocator(MemoryLabel label);
    MemoryAllocator* GetCustomAllocator(MemoryLabel label);

    int GetAllocatorCount() const { return m_AllocatorCount; }
    MemoryAllocator* GetAllocatorAt(int index) const;
    // The count when the allocator is not registered.
    int GetAllocatorIndex(const MemoryAllocator* allocator) const;
    const char* GetAllocatorName(int index) const;
    bool CheckIntegrity(MemoryLabel label) const;

    uint32_t GetTotalAllocatedMemory();
    uint32_t GetTotalReservedMemory();
    uint32_t GetTotalUnusedReservedMemory();
    uint32_t GetProfilerAllocatedMemory() const;

    // The calling thread's temporary stack block size (0 without one).
    size_t GetTempAllocatorSize() const;
    // False when there is no stack to change or size is below kMinimumTempAllocatorSize.
    bool SetTempAllocatorRequestedSize(size_t size);

    // Hooks around the unused-asset pass's walk of the managed heap; nothing needs them yet.
    void BeginManagedHeapWalk() {}
    void EndManagedHeapWalk() {}

    bool IsReady() const { return m_Ready; }
    bool IsMainThreadInitialized() const { return m_MainThreadInitialized; }
    MemoryAllocator* GetFallbackHeap() const;
    ThreadLocalAllocator* GetTempThreadAllocator() const { return m_TempThreadAllocator; }

private:
    friend AllocationManager& detail::CreateAllocationManager();
    // Built only by GetAllocationManager: the constructor places the fallback heap in the arena.
    AllocationManager();

    struct RegisteredAllocator
    {
        MemoryAllocator* allocator;
        MemoryAllocator* mainMember;
        MemoryAllocator* threadMember;
    };
    struct LabelRoute
    {
        MemoryAllocator* allocator;
        MemoryLabel threadLabel; // 0: the label itself
        // The allocator again when it is a routed pair, else null.
        ThreadRoutedAllocator* pair = nullptr;
    };

    void* AllocateSlow(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                       int32_t line);
    void DeallocateSlow(void* p, MemoryLabel label);
    void CreateNamedAllocators();
    void Register(MemoryAllocator* allocator, MemoryAllocator* mainMember, MemoryAllocator* threadMember);
    void CreateThreadStack(size_t size, MemoryLabel fallbackLabel);
    MemoryLabel CheckedLabel(MemoryLabel label) const;
    MemoryAllocator* RouteLabel(MemoryLabel label) const;
    void* AllocateRouted(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                         int32_t line);
    void* Relocate(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                   int32_t line);
    // The sum over the registered and the custom allocators (the fallback heap is not counted).
    uint32_t SumOverAllocators(size_t (MemoryAllocator::*bytes)() const);
    bool IsCustomSlotUsed(uintptr_t value) const { return value > uintptr_t(kMaxCustomAllocators); }

    RegisteredAllocator m_Allocators[kMaxRegisteredAllocators] = {};
    int m_AllocatorCount = 0;
    bool m_MainThreadInitialized = false;
    bool m_Ready = false;
    ThreadLocalAllocator* m_TempThreadAllocator = nullptr;
    DynamicHeapAllocator* m_FallbackHeap;
    mutable Mutex m_CustomMutex;
    // A free slot holds the index of the next free slot (kMaxCustomAllocators ends the list); a used
    // slot holds its allocator's address, which is always above that.
    uintptr_t m_CustomSlots[kMaxCustomAllocators];
    uintptr_t m_FirstFreeCustomSlot = 0;
    LabelRoute m_Routes[kBuiltinMemoryLabelCount];
};

namespace detail
{
extern AllocationManager* g_AllocationManager;
} // namespace detail

// The manager, built in its arena by the first call (made during static initialisation).
inline AllocationManager& GetAllocationManager()
{
    if (AllocationManager* manager = detail::g_AllocationManager) [[likely]]
        return *manager;
    return detail::CreateAllocationManager();
}

inline void* AllocationManager::Allocate(size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                         const char* file, int32_t line)
{
    size_t a = ((alignment - 1) | 15) + 1;
    // Everything but a plain request under a built-in label takes the slow path; so does "TempAlloc",
    // whose common case MallocWithLabel has served inline before it gets here.
    if (size == 0 || !detail::LeavesHeadroom(size, a) || (a & (a - 1)) != 0 || !m_Ready ||
        uint32_t(label) >= uint32_t(kBuiltinMemoryLabelCount) || label == kLabelTempAlloc) [[unlikely]]
        return AllocateSlow(size, alignment, label, options, file, line);
    const LabelRoute& route = m_Routes[label];
    void* p = route.pair != nullptr ? route.pair->ThreadRoutedAllocator::Allocate(size, int(a))
                                    : route.allocator->Allocate(size, int(a));
    if (p == nullptr && (options & kAllocateOptionCallerHandlesFailure) == 0) [[unlikely]]
        ReportOutOfMemory(size, a, label, line, file);
    return p;
}

inline void AllocationManager::Deallocate(void* p, MemoryLabel label)
{
    if (p == nullptr)
        return;
    if (!m_Ready || uint32_t(label) <= uint32_t(kLabelTempOverflow) ||
        uint32_t(label) >= uint32_t(kBuiltinMemoryLabelCount)) [[unlikely]]
    {
        DeallocateSlow(p, label);
        return;
    }
    const LabelRoute& route = m_Routes[label];
    bool freed =
        route.pair != nullptr ? route.pair->ThreadRoutedAllocator::TryDeallocate(p) : route.allocator->TryDeallocate(p);
    if (!freed) [[unlikely]]
        DeallocateFromOwner(p);
}

// Called once by start-up on the main thread, right after its identity is recorded.
void InitializeMainThreadMemory();

// Frees a block whose label is not known, through the owner search.
void FreeMemoryFromOwner(void* p);
