// The libFuzzer entry over FuzzArchiveInput; built only by the archive-fuzzer target.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/Fuzz/ArchiveFuzzInput.h"

#include <cstddef>
#include <cstdint>

// The 32-bit address space cannot hold the default 256 MiB quarantine beside the heap pools that every
// run releases and makes again; ASAN_OPTIONS still wins.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RecordMainThreadId();
    InitializeMainThreadMemory();
    CreateVirtualFileSystem();
    static ArchiveFuzzPools s_Pools;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzArchiveInput(data, size);
    return 0;
}
