#include "Runtime/Core/Threads/CountedMutex.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

CountedMutex* CreateCountedMutex()
{
    return VELTO_NEW_ALIGNED(CountedMutex, kLabelThread, 16)();
}

void DestroyCountedMutex(CountedMutex* countedMutex)
{
    VELTO_DELETE(countedMutex, kLabelThread);
}
