#pragma once

// A recursive lock: the owning thread may lock it again, and each Lock needs one Unlock.

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Inline: an uncontended lock costs what the platform call costs.
    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    // True when the lock was taken.
    bool TryLock();
    // True while another thread holds the lock; the holder itself gets false (the lock is recursive).
    bool IsLocked();
    // Waits until the current holder lets go.
    void WaitForUnlock();

private:
    pthread_mutex_t m_Mutex;
};

// Holds a mutex for a scope; a null mutex holds nothing, for code that locks only on some paths.
class MutexLock
{
public:
    explicit MutexLock(Mutex* mutex) : m_Mutex(mutex)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    explicit MutexLock(Mutex& mutex) : MutexLock(&mutex) {}
    ~MutexLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* m_Mutex;
};
