#include "Runtime/Core/Memory/LabelledAllocation.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/AllocationOverflowReport.h"

#include <cstring>

void* detail::AllocateThroughManager(size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                                     const char* file, int32_t line)
{
    return GetAllocationManager().Allocate(size, alignment, label, options, file, line);
}

void* CallocWithLabel(size_t count, size_t size, size_t alignment, MemoryLabel label, uint32_t options,
                      const char* file, int32_t line)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        // A wrapped product would hand out a block shorter than the caller will fill.
        ReportAllocationOverflow(options, __FILE__, __LINE__);
        return nullptr;
    }
    void* p = MallocWithLabel(total, alignment, label, options, file, line);
    if (p != nullptr)
        std::memset(p, 0, total);
    return p;
}

void* ReallocWithLabel(void* p, size_t size, size_t alignment, MemoryLabel label, uint32_t options, const char* file,
                       int32_t line)
{
    return GetAllocationManager().Reallocate(p, size, alignment, label, options, file, line);
}

void detail::FreeThroughManager(void* p, MemoryLabel label)
{
    GetAllocationManager().Deallocate(p, label);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, int32_t, int32_t, const char* file, int32_t line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* p, MemoryLabel label, int32_t)
{
    FreeWithLabel(p, label);
}

// Labelled new-expressions.

void* operator new(size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept
{
    return NewWithLabel(size, label, alignment, file, line);
}

void* operator new[](size_t size, MemoryLabel label, size_t alignment, const char* file, int32_t line) noexcept
{
    return NewWithLabel(size, label, alignment, file, line);
}

void operator delete(void* p, MemoryLabel label, size_t, const char*, int32_t) noexcept
{
    FreeWithLabel(p, label);
}

void operator delete[](void* p, MemoryLabel label, size_t, const char*, int32_t) noexcept
{
    FreeWithLabel(p, label);
}

// The program's own operator new and delete: everything allocates under "NewDelete", and a failure
// returns null after the out-of-memory report instead of throwing.

void* operator new(size_t size)
{
    return MallocWithLabel(size == 0 ? 4 : size, 16, kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size)
{
    return MallocWithLabel(size == 0 ? 4 : size, 16, kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return MallocWithLabel(size == 0 ? 4 : size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return MallocWithLabel(size == 0 ? 4 : size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, size_t(alignment), kLabelNewDelete, 0, "Overloaded New[]", 0);
}

void operator delete(void* p) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, size_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, size_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kLabelNewDelete);
}
