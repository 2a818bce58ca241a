// The libFuzzer entry over FuzzShaderAssetInput; built only by the shader-asset-fuzzer target.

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
    FuzzShaderAssetInput(data, size);
    return 0;
}
