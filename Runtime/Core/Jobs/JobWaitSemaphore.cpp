#include "Runtime/Core/Jobs/JobWaitSemaphore.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
struct WaitSemaphoreKey
{
    WaitSemaphoreKey() { pthread_key_create(&key, nullptr); }
    ~WaitSemaphoreKey() { pthread_key_delete(key); }
    pthread_key_t key{};
};

WaitSemaphoreKey s_Key;
} // namespace

pthread_key_t JobWaitSemaphoreKey()
{
    return s_Key.key;
}

Semaphore* GetJobWaitSemaphore()
{
    Semaphore* semaphore = static_cast<Semaphore*>(pthread_getspecific(s_Key.key));
    if (semaphore == nullptr)
    {
        semaphore = VELTO_NEW_ALIGNED(Semaphore, kLabelThread, 16)();
        pthread_setspecific(s_Key.key, semaphore);
    }
    return semaphore;
}
