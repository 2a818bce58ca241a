// The libFuzzer entry over FuzzCodecInput; built only by the codec-fuzzer target.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Files/Fuzz/ArchiveFuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RecordMainThreadId();
    InitializeMainThreadMemory();
    static ArchiveFuzzPools s_Pools;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCodecInput(data, size);
    return 0;
}
