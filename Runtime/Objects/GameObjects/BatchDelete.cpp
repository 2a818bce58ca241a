#include "Runtime/Objects/GameObjects/BatchDelete.h"

#include "Runtime/Objects/Object.h"

namespace
{
uint32_t s_FlushCount = 0;
}

void BatchDelete::Reset(uint32_t n)
{
    capacity = n < kMaxCapacity ? n : kMaxCapacity;
    count = 0;
}

void BatchDelete::Flush()
{
    ++s_FlushCount;
    ObjectMapLock hold;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (Object* object = objects[i])
        {
            UnregisterObject(object);
            DestroyAndFreeObject(object);
        }
    }
}

uint32_t GetBatchDeleteFlushCount()
{
    return s_FlushCount;
}
