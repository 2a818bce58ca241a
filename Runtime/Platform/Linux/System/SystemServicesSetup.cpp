#include "Runtime/Platform/Linux/System/SystemServicesSetup.h"

#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Platform/Linux/System/ApplicationLauncher.h"
#include "Runtime/Platform/Linux/System/ChildProcess.h"
#include "Runtime/Platform/Linux/System/NativeStackTrace.h"
#include "Runtime/Platform/Linux/System/SystemInfo.h"

void SetupPlatformLinuxSystemLibrary()
{
    SetNativeStackTraceProvider(&GetStacktrace);
    SetProcessorCountProvider(&GetOnlineProcessorCount);
    SetApplicationLauncher(&OpenWithDefaultApplication);
    SetPhysicalMemoryProvider(&GetSystemPhysicalMemoryMB);
}

void CleanupPlatformLinuxSystemLibrary()
{
    SetNativeStackTraceProvider(nullptr);
    SetProcessorCountProvider(nullptr);
    SetApplicationLauncher(nullptr);
    SetPhysicalMemoryProvider(nullptr);
    ReapFinishedChildren();
}
