#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>

namespace
{
// Written once at static initialisation and again by start-up on the main thread; other threads only
// read it, so relaxed ordering is enough once thread creation has published the value.
std::atomic<ThreadId> g_MainThreadId{pthread_self()};
} // namespace

ThreadId CurrentThreadId()
{
    return pthread_self();
}

ThreadId MainThreadId()
{
    return g_MainThreadId.load(std::memory_order_relaxed);
}

void RecordMainThreadId()
{
    g_MainThreadId.store(pthread_self(), std::memory_order_relaxed);
}

bool IsMainThread()
{
    return pthread_equal(CurrentThreadId(), MainThreadId()) != 0;
}
