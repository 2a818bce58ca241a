#include "Runtime/Core/Threads/PlatformThreadHooks.h"

#include <cstring>
#include <pthread.h>

bool ProcessorMasksTakeEffect()
{
    return false;
}

bool ThreadNamesReachTheSystem()
{
    return true;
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

void SetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    // The system keeps 15 bytes and refuses longer names outright, so the name is cut; reports keep the
    // full name the Thread holds.
    char shortName[kSystemThreadNameLength + 1];
    std::strncpy(shortName, name, kSystemThreadNameLength);
    shortName[kSystemThreadNameLength] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

void OnThreadStart() {}

void OnThreadExit() {}

void ApplyCurrentThreadProcessorMask(int32_t) {}

void BeginThreadProfilerSample(const char*) {}

void EndThreadProfilerSample() {}
