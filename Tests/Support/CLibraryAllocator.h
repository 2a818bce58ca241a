#pragma once

// A standard-library allocator over the C library's heap, for the reference containers of benchmarks:
// the reference side of a comparison must not run through the engine's allocators.

#include <cstddef>
#include <cstdlib>

template <typename T>
struct CLibraryAllocator
{
    using value_type = T;
    CLibraryAllocator() = default;
    template <typename U>
    CLibraryAllocator(const CLibraryAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(std::malloc(count * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const CLibraryAllocator<U>&) const
    {
        return true;
    }
};
