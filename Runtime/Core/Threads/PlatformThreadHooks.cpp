#include "Runtime/Core/Threads/PlatformThreadHooks.h"

bool ProcessorMasksTakeEffect()
{
    return false;
}

bool ThreadNamesReachTheSystem()
{
    return false;
}

bool ThreadsCanBeSuspended()
{
    return false;
}

bool ProcessorsDifferInKind()
{
    return false;
}

bool ThreadProfilerIsCapturing()
{
    return false;
}

bool MainThreadIsBoundToOneProcessor()
{
    return false;
}

double CurrentThreadProcessorSeconds()
{
    return 0.0;
}

void SetCurrentThreadName(const char*) {}

void OnThreadStart() {}

void OnThreadExit() {}

void ApplyCurrentThreadProcessorMask(int32_t) {}

void BeginThreadProfilerSample(const char*) {}

void EndThreadProfilerSample() {}
