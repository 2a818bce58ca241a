// The libFuzzer entry over FuzzAssetFileInput; built only by the asset-file-fuzzer target.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/Fuzz/AssetFileFuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RecordMainThreadId();
    InitializeMainThreadMemory();
    CreateClassRegistry();
    InitializeObjectMap();
    ClassRegistry::BuildRuntimeTypeIndices();
    static AssetFileFuzzPools s_Pools;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAssetFileInput(data, size);
    return 0;
}
