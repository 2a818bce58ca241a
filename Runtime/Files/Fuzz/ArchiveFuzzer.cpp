// The libFuzzer entry over FuzzArchiveInput; built only by the archive-fuzzer target.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/Fuzz/ArchiveFuzzInput.h"

#include <cstddef>
#include <cstdint>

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
