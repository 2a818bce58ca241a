#pragma once

// A recursive mutex with a 32-bit counter beside it, allocated as one record under "Thread".

#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

struct CountedMutex
{
    uint32_t count = 0;
    Mutex mutex;
};

// Null when the memory cannot be had.
CountedMutex* CreateCountedMutex();
void DestroyCountedMutex(CountedMutex* countedMutex);
