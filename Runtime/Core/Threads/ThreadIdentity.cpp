#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>

namespace
{
// Zero until recorded. Static initialisers of other files may ask before this file's initialiser has
// run; only the main thread runs static initialisation, so the first reader records itself.
constinit std::atomic<ThreadId> g_MainThreadId{0};

ThreadId LoadOrRecordMainThreadId()
{
    ThreadId id = g_MainThreadId.load(std::memory_order_relaxed);
    if (id == 0)
    {
        id = pthread_self();
        g_MainThreadId.store(id, std::memory_order_relaxed);
    }
    return id;
}

// Records the main thread at process start.
const ThreadId g_RecordedAtStart = LoadOrRecordMainThreadId();
} // namespace

ThreadId CurrentThreadId()
{
    return pthread_self();
}

ThreadId MainThreadId()
{
    return LoadOrRecordMainThreadId();
}

void RecordMainThreadId()
{
    g_MainThreadId.store(pthread_self(), std::memory_order_relaxed);
}

bool IsMainThread()
{
    return pthread_equal(CurrentThreadId(), MainThreadId()) != 0;
}
