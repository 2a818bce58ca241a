#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/PlatformThreadHooks.h"
#include "Runtime/Core/Threads/RunningThreads.h"

#include <sched.h>

#include <cstring>
#include <mutex>

namespace
{
// Line numbers printed with the thread reports; the file name stays empty.
constexpr int32_t kSelfJoinLine = 80;
constexpr int32_t kJoinErrorLine = 87;
constexpr int32_t kStartErrorLine = 70;

void LogThreadError(const EngineString& text, int32_t line)
{
    LogMessage(text.c_str(), 0, "", line, kLogModeError);
}
} // namespace

int32_t ComputeSchedulingPriority(int32_t priority, int32_t minimum, int32_t maximum, int32_t normal)
{
    switch (priority)
    {
    case Thread::kBelowNormalPriority:
        return minimum + (normal - minimum) / 2;
    case Thread::kNormalPriority:
        return normal;
    case Thread::kHighestPriority:
        return maximum;
    default:
        return minimum;
    }
}

namespace
{
// Started, not yet joined, by object with the name it started under (names are not copied and outlive
// their threads). An object dropped without a join stays listed: its thread was never joined. Fixed
// storage: start and join allocate nothing; past the capacity a thread goes untracked.
struct TrackedThread
{
    const Thread* thread;
    const char* name;
};
constexpr int32_t kTrackedThreadCapacity = 256;
std::mutex s_TrackedLock;
TrackedThread s_Tracked[kTrackedThreadCapacity] = {};

void TrackThread(const Thread* thread, bool running)
{
    std::lock_guard<std::mutex> guard(s_TrackedLock);
    const Thread* wanted = running ? nullptr : thread;
    for (TrackedThread& slot : s_Tracked)
    {
        if (slot.thread == wanted)
        {
            slot = running ? TrackedThread{thread, thread->GetName()} : TrackedThread{};
            return;
        }
    }
}
} // namespace

int32_t ReportThreadsStillRunning()
{
    std::lock_guard<std::mutex> guard(s_TrackedLock);
    int32_t count = 0;
    for (const TrackedThread& slot : s_Tracked)
    {
        if (slot.thread == nullptr)
            continue;
        PrintToConsole("Thread '%s' still running at exit\n", slot.name != nullptr ? slot.name : "");
        ++count;
    }
    return count;
}

bool Thread::Start(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processorMask)
{
    // A restart without a join leaves the earlier thread unowned.
    if (m_Handle != 0)
        TrackThread(this, false);
    m_QuitRequested.store(false);
    m_UserData = userData;
    m_Entry = entry;
    m_Running.store(true);

    m_Handle = 0;
    m_NormalPriority = 0;
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0 && pthread_attr_init(&attributes) == 0)
    {
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    int result = pthread_create(&m_Handle, usedAttributes, &Thread::RunThread, this);
    if (usedAttributes)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        // Without this the owner would wait for a thread that never ran.
        m_Handle = 0;
        m_Running.store(false);
        LogThreadError(FormatString("Failed to start thread '%s' (%s)", m_Name ? m_Name : "", std::strerror(result)),
                       kStartErrorLine);
        return false;
    }
    TrackThread(this, true);
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

void* Thread::RunThread(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetAllocationManager().ThreadInitialize(thread->m_TempAllocatorSize);
    SetCurrentThreadName(thread->m_Name);
    OnThreadStart();
    // Recorded only: Linux threads run on any processor here.
    ApplyCurrentThreadProcessorMask(thread->m_ProcessorMask);
    void* result = thread->m_Entry(thread->m_UserData);
    thread->m_Running.store(false);
    OnThreadExit();
    GetAllocationManager().ThreadCleanup();
    return result;
}

void Thread::Join(bool requestStop)
{
    if (m_Running.load() && requestStop)
        m_QuitRequested.store(true);

    if (m_Handle != 0 && pthread_equal(m_Handle, pthread_self()))
        LogThreadError(FormatString("***Thread '%s' tried to join itself!***", m_Name ? m_Name : "(null)"),
                       kSelfJoinLine);
    if (m_Handle != 0)
    {
        int result = pthread_join(m_Handle, nullptr);
        if (result != 0)
            LogThreadError(FormatString("Error joining threads: %d", result), kJoinErrorLine);
        TrackThread(this, false);
    }
    m_Handle = 0;
    m_Running.store(false);
}

void Thread::RequestStop()
{
    m_QuitRequested.store(true);
}

void Thread::SetPriority(int32_t priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (m_Running.load())
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    if (m_Handle == 0)
        return;
    int policy = 0;
    sched_param parameter = {};
    if (pthread_getschedparam(m_Handle, &policy, &parameter) != 0)
        return;
    int32_t target = ComputeSchedulingPriority(m_Priority, sched_get_priority_min(policy),
                                               sched_get_priority_max(policy), m_NormalPriority);
    if (target == parameter.sched_priority)
        return;
    parameter.sched_priority = target;
    // A refused change (no privilege for the policy's range) leaves the thread as it was.
    pthread_setschedparam(m_Handle, policy, &parameter);
}
