#pragma once

// The entry points through which all engine code allocates and frees. Each hands the request to the
// process-wide AllocationManager, which routes it by label. Blocks are freed under the label they
// were allocated with (or one whose allocator can find them). Nothing here throws: failure is null.
// The temporary stack's bump and its in-order free are inline here; the main heaps' waiting blocks are
// one short call, and everything else goes on to the manager.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/TempStackAllocator.h"
#include "Runtime/Core/Memory/ThreadLocalAllocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Options word bit 0: the caller handles failure, so a failed allocation returns null without the
// out-of-memory report and an oversized request is logged as a warning rather than an error.
constexpr uint32_t kAllocateOptionCallerHandlesFailure = 1;

// Every block is at least this aligned; smaller alignments are rounded up.
constexpr size_t kMinimumMemoryAlignment = 16;

inline void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel label, uint32_t options = 0,
                             const char* file = "", int32_t line = 0);
// count * size zero-filled bytes; a product that does not fit in 32 bits is refused as an overflow.
void* CallocWithLabel(size_t count, size_t size, size_t alignment, MemoryLabel label, uint32_t options = 0,
                      const char* file = "", int32_t line = 0);
// Null allocates, size 0 frees and returns null; on failure the old block is left valid.
void* ReallocWithLabel(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options = 0,
                       const char* file = "", int32_t line = 0);
inline void FreeWithLabel(void* p, MemoryLabel label);

namespace detail
{
// Room a request must leave below 2^32 on top of its size and alignment.
constexpr uint64_t kAllocationHeadroom = 65537;
// size + (a - 1) + the headroom fits in 32 bits; tested without 64-bit sums (an alignment that wrapped
// to 0 fails the first test).
inline bool LeavesHeadroom(size_t size, size_t a)
{
    constexpr size_t kBound = size_t(UINT32_MAX - kAllocationHeadroom);
    return a - 1 <= kBound && size <= kBound - (a - 1);
}

// The whole request through the allocation manager: what the inline entry points do not serve.
void* AllocateThroughManager(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                             int32_t line);
void FreeThroughManager(void* p, MemoryLabel label);

// The arguments of the common case travel in registers where the calling convention allows it.
#if defined(__i386__)
#define VELTO_REGISTER_ARGUMENTS __attribute__((regparm(3)))
#else
#define VELTO_REGISTER_ARGUMENTS
#endif
// The main thread's common case under a label served by a thread-routed pair: a block of 1 to 1,024
// bytes (at alignment 16 or less) waiting in the main heap, or a non-null block that may wait there. Null
// and false (for anything else) leave the request to the manager; neither ever reports.
VELTO_REGISTER_ARGUMENTS void* AllocateWaitingBlock(size_t size, MemoryLabel label);
VELTO_REGISTER_ARGUMENTS bool FreeToWaitingBlock(void* p, MemoryLabel label);
} // namespace detail

// The manager binds a temporary stack to a thread only once it routes by label, so a thread with a
// stack may use it without asking the manager. A request the block cannot hold, or one the manager
// must check, goes the whole way.
inline void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                             int32_t line)
{
    if (label == kLabelTempAlloc)
    {
        TempStackAllocator* stack = ThreadLocalAllocator::GetCurrentThreadStack();
        // Alignments of 1 to 16 (nearly always a constant here) are served at 16. A size of 0 and
        // one without the headroom wrap past the bound and go the whole way.
        if (alignment - 1 < kMinimumMemoryAlignment)
        {
            constexpr size_t kLargestFastSize = size_t(UINT32_MAX - detail::kAllocationHeadroom) - 15;
            if (__builtin_expect(stack != nullptr && size - 1 < kLargestFastSize, 1))
            {
                void* p = stack->AllocateInBlock16(size);
                if (__builtin_expect(p != nullptr, 1))
                    return p;
            }
        }
        else
        {
            size_t a = ((alignment - 1) | (kMinimumMemoryAlignment - 1)) + 1;
            if (stack != nullptr && size != 0 && detail::LeavesHeadroom(size, a) && (a & (a - 1)) == 0)
            {
                if (void* p = stack->AllocateInBlock(size, a))
                    return p;
            }
        }
    }
    else if (alignment - 1 < kMinimumMemoryAlignment)
    {
        if (void* p = detail::AllocateWaitingBlock(size, label); __builtin_expect(p != nullptr, 1))
            return p;
    }
    return detail::AllocateThroughManager(size, alignment, label, options, file, line);
}

inline void FreeWithLabel(void* p, MemoryLabel label)
{
    if (label == kLabelTempAlloc)
    {
        TempStackAllocator* stack = ThreadLocalAllocator::GetCurrentThreadStack();
        if (__builtin_expect(stack != nullptr && stack->DeallocateInBlock(p), 1))
            return;
    }
    else if (p != nullptr && __builtin_expect(detail::FreeToWaitingBlock(p, label), 1))
    {
        return;
    }
    if (p != nullptr)
        detail::FreeThroughManager(p, label);
}

// The allocation behind labelled new-expressions (options 0). The overloads with extra arguments
// ignore them.
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line);
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t ignored, const char* file, int32_t line);
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t ignored0, int32_t ignored1,
                   const char* file, int32_t line);

// Logs (and prints) the out-of-memory report with an overview of the allocators; returns normally.
void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int32_t line, const char* file);

// Labelled new-expressions: new (label, alignment, file, line) T(...). Prefer VELTO_NEW below.
void* operator new(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept;
void* operator new[](size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept;
// Called only when a constructor of a labelled new-expression throws.
void operator delete(void* p, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept;
void operator delete[](void* p, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept;

// The labelled delete: frees p as FreeWithLabel; the third argument is ignored.
void DeleteWithLabel(void* p, MemoryLabel label, int32_t ignored);

// Constructs a T in memory of the label: VELTO_NEW(Foo, kLabelDefault)(arguments...). The result is
// null when the memory could not be had (the constructor is not run then).
#define VELTO_NEW(T, label) new ((label), alignof(T), "", __LINE__) T
#define VELTO_NEW_ALIGNED(T, label, alignment) new ((label), (alignment), "", __LINE__) T

// Destroys and frees an object made with VELTO_NEW under the same label; null does nothing.
template <typename T>
void DeleteObjectWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    // A base-class pointer may not be the start of the block: free the most derived object's address.
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
    else
        block = const_cast<std::remove_cv_t<T>*>(object);
    object->~T();
    FreeWithLabel(block, label);
}
#define VELTO_DELETE(object, label) DeleteObjectWithLabel((object), (label))
