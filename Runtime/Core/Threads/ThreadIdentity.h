#pragma once

// Identity of the calling thread and of the main thread. A static initialiser records the thread
// that runs the process's static initialisation (the thread that later runs main) as the main thread;
// engine start-up records it again with RecordMainThreadId.

#include <pthread.h>

using ThreadId = pthread_t;

ThreadId CurrentThreadId();
ThreadId MainThreadId();
// Makes the calling thread the main thread.
void RecordMainThreadId();
bool IsMainThread();
