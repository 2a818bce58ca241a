#include "Runtime/Loading/PreloadManager.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/SleepSeconds.h"
#include "Runtime/Loading/LoadingClock.h"
#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Loading/PreloadOperation.h"
#include "Runtime/Objects/IScriptBridge.h"

#include <limits>
#include <new>

namespace
{
constexpr uint32_t kLoadingThreadTempAllocatorSize = 262144;
constexpr uint32_t kLoadingThreadStackSize = 131072;
// Recorded by the thread without effect.
constexpr int32_t kLoadingThreadProcessorMask = 1;
constexpr int32_t kWaitForAllBudgetMs = 16;
constexpr double kPollSeconds = 0.01;

PreloadManager* s_PreloadManager = nullptr;

double NanosecondsToMilliseconds(int64_t nanoseconds)
{
    return double(nanoseconds) * 1e-9 * 1000.0;
}

// Keeps the order of the rest.
void RemoveAt(dynamic_array<PreloadOperation*>& queue, uint32_t index)
{
    for (uint32_t i = index + 1; i < queue.size(); ++i)
        queue[i - 1] = queue[i];
    queue.pop_back();
}

void LogPreloadError(const EngineString& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}
} // namespace

PreloadManager::PreloadManager() : m_LoadQueue(kLabelDynamicArray), m_IntegrationQueue(kLabelDynamicArray)
{
    m_Thread.SetName("VeltoPreload");
    m_Thread.SetPriority(Thread::kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadOperation* operation)
{
    MutexLock lock(m_QueueLock);
    operation->Retain();
    m_LoadQueue.push_back(operation);
    m_WorkSemaphore.Post();
}

bool PreloadManager::IsLoadingAnything()
{
    return HasQueuedOperations();
}

bool PreloadManager::HasQueuedOperations()
{
    MutexLock lock(m_QueueLock);
    return !m_LoadQueue.empty() || !m_IntegrationQueue.empty();
}

int32_t PreloadManager::IntegrationBudgetForPriority(int32_t priority)
{
    switch (priority)
    {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 10;
    case 4:
        return 50;
    default:
        return 4;
    }
}

PreloadOperation* PreloadManager::PopNextOperation()
{
    MutexLock lock(m_QueueLock);
    if (m_LoadQueue.empty())
        return nullptr;
    // Strictly greater: ties go to the earliest arrival.
    uint32_t best = 0;
    int32_t bestPriority = m_LoadQueue[0]->GetPriority();
    for (uint32_t i = 1; i < m_LoadQueue.size(); ++i)
    {
        int32_t priority = m_LoadQueue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadOperation* operation = m_LoadQueue[best];
    RemoveAt(m_LoadQueue, best);
    m_IntegrationQueue.push_back(operation);
    return operation;
}

void* PreloadManager::LoadingThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->LoadingThreadLoop();
    return nullptr;
}

void PreloadManager::LoadingThreadLoop()
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    void* managedThread = bridge != nullptr ? bridge->AttachCurrentThread(m_ManagedDomain) : nullptr;
    m_ManagedDomain = nullptr;
    for (;;)
    {
        // A failed wait is reported by the semaphore and counts as woken.
        m_WorkSemaphore.Wait();
        m_PauseLock.Lock();
        m_PauseLock.Unlock();
        GetEngineCallbacks().loadingThreadStep.Invoke();
        if (m_Thread.IsQuitRequested())
        {
            if (bridge != nullptr)
                bridge->DetachThread(managedThread);
            return;
        }
        RunOneOperation();
        GetAllocationManager().TempAllocatorFrameMaintenance();
    }
}

void PreloadManager::RunOneOperation()
{
    PreloadOperation* operation = PopNextOperation();
    if (operation == nullptr)
        return;
    operation->m_PerformStartTime = LoadingClockNanoseconds();
    operation->Perform();
    operation->m_PerformTime = LoadingClockNanoseconds() - operation->m_PerformStartTime;
    bool loadAhead = operation->AllowLoadAhead();
    operation->SetState(PreloadOperation::kPerformed);
    m_PerformedSemaphore.Post();
    // The operation may be gone once it has integrated: only the answer read before is used.
    if (!loadAhead)
        m_IntegratedSemaphore.Wait();
}

bool PreloadManager::UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs)
{
    if (!m_Thread.IsRunning() && (flags & kStepStopping) == 0)
    {
        bool work;
        {
            MutexLock lock(m_QueueLock);
            work = !m_LoadQueue.empty();
        }
        if (work)
        {
            IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
            m_ManagedDomain = bridge != nullptr ? bridge->GetCurrentDomain() : nullptr;
            m_Thread.SetTempAllocatorSize(kLoadingThreadTempAllocatorSize);
            m_Thread.Start(&PreloadManager::LoadingThreadEntry, this, kLoadingThreadStackSize,
                           kLoadingThreadProcessorMask);
        }
    }

    if (IAsyncUploadManager* uploads = InterfaceSlot<IAsyncUploadManager>::Get())
        uploads->Update();
    if (ISubstanceSystem* substances = GetSubstanceSystem(); substances != nullptr && substances->HasPendingWork())
        substances->Update((flags & kStepStopping) != 0);

    PreloadOperation* operation;
    {
        MutexLock lock(m_QueueLock);
        if (m_IntegrationQueue.empty())
            return false;
        operation = m_IntegrationQueue[0];
    }
    // Read before the time-sliced step, so that all Perform handed over before it published its state
    // has been processed when the operation integrates.
    PreloadOperation::State state = operation->GetState();

    PreloadOperation* outer = m_Integrating;
    m_Integrating = operation;
    int64_t sliceStart = LoadingClockNanoseconds();
    bool ready = operation->IntegrateTimeSliced(budgetMs);
    operation->m_TimeSlicedTime += LoadingClockNanoseconds() - sliceStart;
    bool activate = (flags & (kStepStopping | kStepWaitingForAll)) != 0 || operation->GetAllowSceneActivation();
    if (!ready || state != PreloadOperation::kPerformed || !activate)
    {
        m_Integrating = outer;
        return false;
    }

    int64_t integrationStart = LoadingClockNanoseconds();
    {
        MutexLock lock(m_QueueLock);
        RemoveAt(m_IntegrationQueue, 0);
    }
    operation->IntegrateOnMainThread();
    if (!operation->AllowLoadAhead())
        m_IntegratedSemaphore.Post();
    m_Integrating = outer;
    int64_t integrationEnd = LoadingClockNanoseconds();
    operation->ReportLoadTimes(float(NanosecondsToMilliseconds(operation->m_PerformTime)),
                               float(NanosecondsToMilliseconds(integrationEnd - integrationStart)),
                               float(NanosecondsToMilliseconds(operation->m_TimeSlicedTime)),
                               float(NanosecondsToMilliseconds(integrationEnd - operation->m_PerformStartTime)));
    operation->SetState(PreloadOperation::kDone);
    operation->InvokeCoroutineCallback();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexLock lock(m_QueueLock);
        for (PreloadOperation* operation : m_LoadQueue)
            mustComplete = mustComplete || operation->MustCompleteImmediately();
        for (PreloadOperation* operation : m_IntegrationQueue)
            mustComplete = mustComplete || operation->MustCompleteImmediately();
    }
    if (mustComplete)
    {
        WaitForAllOperations();
        return;
    }

    int32_t budget = IntegrationBudgetForPriority(m_Thread.GetPriority());
    int64_t start = LoadingClockNanoseconds();
    int32_t remaining = budget;
    // The budget is checked between operations only; time-sliced work gets what is left.
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        remaining = budget - int32_t(LoadingClockElapsedMilliseconds(start));
        if (remaining <= 0)
            break;
    }
    GetEngineCallbacks().preloadingStatus.Invoke(false);
}

void PreloadManager::WaitForAllOperations()
{
    // Inside the integration of an operation that holds the loading thread, nothing behind it could
    // ever be performed.
    if (m_Integrating != nullptr && !m_Integrating->AllowLoadAhead())
    {
        LogPreloadError(FormatString("WaitForAllOperations called while the operation '%s' integrates and holds "
                                     "the loading thread; it would never return.",
                                     m_Integrating->GetDebugName().c_str()));
        return;
    }
    int32_t priority = m_Thread.GetPriority();
    m_Thread.SetPriority(Thread::kHighestPriority);
    // Posts of operations performed before this wait say nothing about the ones it waits for.
    while (m_PerformedSemaphore.TryWait())
    {
    }
    while (HasQueuedOperations())
    {
        UpdatePreloadingSingleStep(kStepWaitingForAll, kWaitForAllBudgetMs);
        // Only a wait for the loading thread is waited out, and it ends as the thread performs an
        // operation: the steps of a performed operation's integration run here and follow at once.
        if (HasQueuedOperations() && !IsNextIntegrationPerformed())
            m_PerformedSemaphore.TimedWait(kPollSeconds);
        GetEngineCallbacks().preloadingStatus.Invoke(HasQueuedOperations());
    }
    m_Thread.SetPriority(priority);
}

bool PreloadManager::IsNextIntegrationPerformed()
{
    MutexLock lock(m_QueueLock);
    return !m_IntegrationQueue.empty() && m_IntegrationQueue[0]->GetState() == PreloadOperation::kPerformed;
}

void PreloadManager::DropOperation(PreloadOperation* operation)
{
    operation->CancelCoroutineCallback();
    operation->Release();
}

void PreloadManager::Stop()
{
    m_Thread.RequestStop();
    m_WorkSemaphore.Post();

    int64_t lastIntegration = LoadingClockNanoseconds();
    for (;;)
    {
        PreloadOperation* head = nullptr;
        {
            MutexLock lock(m_QueueLock);
            if (!m_IntegrationQueue.empty())
                head = m_IntegrationQueue[0];
        }
        if (!m_Thread.IsRunning() && head == nullptr)
            break;
        if (UpdatePreloadingSingleStep(kStepStopping, std::numeric_limits<int32_t>::max()))
        {
            lastIntegration = LoadingClockNanoseconds();
            continue;
        }
        // A performed operation that never gets ready would hold quit for ever: give it up.
        if (head != nullptr && head->GetState() == PreloadOperation::kPerformed &&
            LoadingClockElapsedMilliseconds(lastIntegration) >= m_StopIntegrationTimeoutMs)
        {
            LogPreloadError(FormatString("The operation '%s' did not finish integrating while loading stopped; it "
                                         "is dropped.",
                                         head->GetDebugName().c_str()));
            bool loadAhead = head->AllowLoadAhead();
            {
                MutexLock lock(m_QueueLock);
                RemoveAt(m_IntegrationQueue, 0);
            }
            DropOperation(head);
            if (!loadAhead)
                m_IntegratedSemaphore.Post();
            lastIntegration = LoadingClockNanoseconds();
            continue;
        }
        SleepSeconds(kPollSeconds);
    }
    m_Thread.Join(true);

    // A fresh count of 0: the wake-ups left over belong to operations that will not run.
    m_WorkSemaphore.~Semaphore();
    new (&m_WorkSemaphore) Semaphore();

    MutexLock lock(m_QueueLock);
    for (PreloadOperation* operation : m_LoadQueue)
        DropOperation(operation);
    m_LoadQueue.clear();
    m_ManagedDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

void StopPreloading()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}
