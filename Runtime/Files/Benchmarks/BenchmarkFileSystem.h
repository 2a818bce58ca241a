#pragma once

// The one process-wide file system of the Files benchmark program. Every benchmark world that needs it
// calls UseBenchmarkFileSystem while it is being built: the file system is then made first and, as
// statics are destroyed in reverse order of construction, destroyed after every such world, so no world
// tears down through a file system that is gone. A second CreateVirtualFileSystem would replace the
// first (and the backends registered with it) for everyone.

#include "Runtime/Core/Benchmarks/BenchmarkMemorySetup.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/VirtualFileSystem.h"

namespace detail
{
struct BenchmarkFileSystem
{
    BenchmarkFileSystem()
    {
        SetUpPlayerMemoryForBenchmarks();
        owned = !HasVirtualFileSystem();
        if (owned)
            CreateVirtualFileSystem();
    }
    ~BenchmarkFileSystem()
    {
        if (owned)
            DestroyVirtualFileSystem();
    }
    bool owned = false;
};
} // namespace detail

inline VirtualFileSystem* UseBenchmarkFileSystem()
{
    static detail::BenchmarkFileSystem fileSystem;
    return GetVirtualFileSystem();
}
