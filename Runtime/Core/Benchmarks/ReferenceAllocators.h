#pragma once

// The well-known allocators the engine's own are measured against, behind the interface the benchmarks
// drive (Available, Allocate, Free). mimalloc is loaded privately with dlopen so that it does not
// replace glibc's malloc in this process.

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>

struct Glibc
{
    bool Available() const { return true; }
    void* Allocate(size_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

struct Mimalloc
{
    using MallocFunction = void* (*)(size_t);
    using FreeFunction = void (*)(void*);
    struct Functions
    {
        MallocFunction allocate = nullptr;
        FreeFunction free = nullptr;
    };

    static const Functions& Load()
    {
        static const Functions functions = []
        {
            Functions loaded;
            // Kept loaded for the whole run: its heaps may still hold blocks.
            if (void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL))
            {
                loaded.allocate = reinterpret_cast<MallocFunction>(dlsym(library, "mi_malloc"));
                loaded.free = reinterpret_cast<FreeFunction>(dlsym(library, "mi_free"));
            }
            return loaded;
        }();
        return functions;
    }

    const Functions& functions = Load();
    bool Available() const { return functions.allocate != nullptr && functions.free != nullptr; }
    void* Allocate(size_t size) { return functions.allocate(size); }
    void Free(void* p) { functions.free(p); }
};
