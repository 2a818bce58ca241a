#pragma once

// A process-private counting semaphore that starts at 0. Failures of the system calls are not fatal:
// each is logged as an error and the operation carries on (a failed wait returns as if signalled).

#include <semaphore.h>

#include <cstdint>

class Semaphore
{
public:
    Semaphore() { Open(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // A full fence precedes the post, so what the poster wrote is visible to the woken waiter. False
    // when the post failed (already reported).
    bool Post();
    // Retries interrupted waits; a full fence follows. False when the wait failed (already reported).
    bool Wait();
    // Takes a post when one is there, without waiting; a full fence follows a success.
    bool TryWait();
    // Waits at most the given seconds (of the monotonic clock) for a post; false when none came.
    bool TimedWait(double seconds);

private:
    void Open();
    void Destroy();

    sem_t m_Semaphore;
};

// A hand-off between two parties: waits on the first semaphore and posts the second.
class SemaphorePair
{
public:
    SemaphorePair() = default;
    SemaphorePair(Semaphore* waitOn, Semaphore* postTo) : m_WaitOn(waitOn), m_PostTo(postTo) {}

    void Set(Semaphore* waitOn, Semaphore* postTo)
    {
        m_WaitOn = waitOn;
        m_PostTo = postTo;
    }
    void Wait() { WaitN(1); }
    // n of 0 or less does nothing.
    void WaitN(int32_t n);
    void Post() { PostN(1); }
    void PostN(int32_t n);

private:
    Semaphore* m_WaitOn = nullptr;
    Semaphore* m_PostTo = nullptr;
};

// Reports a failed semaphore operation ("open", "post to", "wait on", "destroy") with the system's
// error text for errorNumber, at the given line.
void ReportSemaphoreFailure(const char* verb, int errorNumber, int32_t line);
