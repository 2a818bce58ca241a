#include "Runtime/Core/Containers/DynamicArray.h"

#include "Runtime/Core/Memory/AllocationOverflowReport.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace detail
{
bool DynamicArrayReserve(void*& data, uint32_t& capacity, uint32_t size, uint32_t count, uint32_t elementSize,
                         uint32_t alignment, MemoryLabel label)
{
    if ((capacity & kDynamicArrayCapacityMask) >= count)
        return true;
    // Bit 31 of the capacity is the ownership flag, and the byte size must fit the 32-bit allocator.
    uint64_t bytes = uint64_t(count) * elementSize;
    if (count > kDynamicArrayCapacityMask || bytes > 0xFFFFFFFFu)
    {
        ReportAllocationOverflow(0);
        return false;
    }

    if ((capacity & kDynamicArrayNotOwned) != 0)
    {
        // Borrowed memory is copied, never resized or freed.
        void* owned = MallocWithLabel(size_t(bytes), alignment, label);
        if (owned == nullptr)
            return false;
        if (size != 0)
            std::memcpy(owned, data, size_t(size) * elementSize);
        data = owned;
        capacity = count;
        return true;
    }

    void* resized = ReallocWithLabel(data, size_t(bytes), alignment, label);
    if (resized == nullptr)
        return false;
    data = resized;
    capacity = count;
    return true;
}

void DynamicArrayFree(void* data, uint32_t capacity, MemoryLabel label)
{
    if (data != nullptr && (capacity & kDynamicArrayNotOwned) == 0)
        FreeWithLabel(data, label);
}
} // namespace detail
