// The libFuzzer entry over FuzzProgramBlobInput; built only by the program-blob-fuzzer target.

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/Serialized/Fuzz/ShaderFuzzInput.h"
#include "Runtime/Shaders/ShaderModule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RecordMainThreadId();
    InitializeMainThreadMemory();
    ShaderModuleInitialize();
    InitializePropertyNameRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzProgramBlobInput(data, size);
    return 0;
}
