#pragma once

// A standard-library allocator that allocates under a fixed memory label, for containers whose
// memory must be accounted to an owner. Running out of memory here cannot be reported to the
// container (the build has no exceptions to carry it), so it is reported and the process ends.

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstddef>
#include <cstdlib>

template <typename T, MemoryLabel Label>
class LabelledStlAllocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;

    template <typename U>
    struct rebind
    {
        using other = LabelledStlAllocator<U, Label>;
    };

    LabelledStlAllocator() = default;
    template <typename U>
    LabelledStlAllocator(const LabelledStlAllocator<U, Label>&)
    {
    }

    T* allocate(size_t count)
    {
        void* p = MallocWithLabel(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, Label);
        if (p == nullptr)
            std::abort(); // the allocation has reported the failure
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, Label); }

    size_t max_size() const { return size_t(0x7FFFFFFF) / sizeof(T); }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <typename U>
    void destroy(U* p)
    {
        p->~U();
    }
    T* address(T& value) const { return &value; }
    const T* address(const T& value) const { return &value; }

    template <typename U>
    bool operator==(const LabelledStlAllocator<U, Label>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LabelledStlAllocator<U, Label>&) const
    {
        return false;
    }
};
