#pragma once

// Each thread's semaphore for blocking while it waits for a job set. The thread-specific key is made by
// a static initialiser and deleted at process exit; a thread's record is made on its first need and
// never freed (a wake-up may still be posting to it when the wait returns).

#include "Runtime/Core/Threads/Semaphore.h"

#include <pthread.h>

pthread_key_t JobWaitSemaphoreKey();
// The calling thread's semaphore; null only when its record cannot be allocated.
Semaphore* GetJobWaitSemaphore();
