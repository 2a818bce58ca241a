#pragma once

// mimalloc as a reference allocator of the benchmarks. It is loaded privately with dlopen so that it
// does not replace glibc's malloc in the benchmark process.

#include <cstddef>
#include <dlfcn.h>

struct Mimalloc
{
    using MallocFunction = void* (*)(size_t);
    using FreeFunction = void (*)(void*);
    Mimalloc()
    {
        // Loaded once and kept: the library is never unloaded while its heaps may hold blocks.
        static void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library)
        {
            allocate = reinterpret_cast<MallocFunction>(dlsym(library, "mi_malloc"));
            free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
        }
    }
    bool Available() const { return allocate && free; }
    void* Allocate(size_t size) { return allocate(size); }
    void Free(void* p) { free(p); }
    MallocFunction allocate = nullptr;
    FreeFunction free = nullptr;
};
