#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Mode 10: after the next frame's Update.
constexpr uint32_t kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;

int32_t g_StepDepth = 0;

InstanceID OwnerID(const Coroutine* coroutine)
{
    return coroutine->m_Owner != nullptr ? coroutine->m_Owner->GetInstanceID() : 0;
}

// The first word after the managed object header: the seconds of WaitForSeconds, the native address
// of Coroutine and AsyncOperation.
template <typename T>
T ReadFirstField(MonoObject* object)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(object) + kManagedObjectFieldOffset, sizeof(T));
    return value;
}

void QueueNextFrame(Coroutine* coroutine)
{
    QueueCoroutineContinuation(coroutine, 0.0f, kNextFrameMode);
}

// The delay a queued call can hold: NaN and +inf never come due, -inf is due at once.
float FiniteDelay(float seconds)
{
    if (std::isnan(seconds) || seconds == INFINITY)
        return FLT_MAX;
    if (seconds == -INFINITY)
        return 0.0f;
    return seconds;
}

void StepDepthLeave()
{
    --g_StepDepth;
}
} // namespace

void CoroutineListNode::InsertAfter(CoroutineListNode& head)
{
    if (IsInList())
        Unlink();
    next = head.next;
    previous = &head;
    head.next->previous = this;
    head.next = this;
}

void CoroutineListNode::Unlink()
{
    if (!IsInList())
        return;
    next->previous = previous;
    previous->next = next;
    next = previous = nullptr;
}

MonoObject* Coroutine::GetEnumerator() const
{
    return GetHandleManagedObject(m_Enumerator);
}

void QueueCoroutineContinuation(Coroutine* coroutine, float delay, uint32_t mode)
{
    ++coroutine->m_RefCount;
    DelayedCallManager::QueueDelayedCall(&Coroutine::ContinueCallback, OwnerID(coroutine), FiniteDelay(delay),
                                         coroutine, 0.0f, &Coroutine::ReleaseCleanup, mode);
}

bool Coroutine::InvokeMoveNext(Coroutine* coroutine, MonoObject** exception)
{
    *exception = nullptr;
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->setupCoroutine_InvokeMoveNext.IsNull())
        return false;
    ManagedMethodCall call(cached->setupCoroutine_InvokeMoveNext);
    uint8_t result = 0;
    call.AddObject(coroutine->GetEnumerator());
    call.AddIntPtr(&result);
    call.m_LogContext = OwnerID(coroutine);
    call.m_ProfilerClass = coroutine->m_Owner != nullptr ? coroutine->m_Owner->GetManagedClass() : nullptr;
    call.m_ProfilerMethod = coroutine->m_MoveNextMethod;
    call.Invoke(exception);
    return *exception == nullptr && result != 0;
}

bool Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    if (g_StepDepth >= kMaxNestedCoroutineSteps)
    {
        // The chain of steps inside steps is cut here; the queued call holds its own reference.
        QueueNextFrame(coroutine);
        if (threw != nullptr)
            *threw = false;
        return true;
    }
    ++g_StepDepth;
    ++coroutine->m_RefCount;
    MonoObject* exception = nullptr;
    const bool moved = InvokeMoveNext(coroutine, &exception);
    const int32_t countBefore = coroutine->m_RefCount--;
    if (coroutine->m_RefCount <= 0)
        CleanUp(coroutine);
    if (countBefore == 1)
    {
        StepDepthLeave();
        return false;
    }
    if (threw != nullptr)
        *threw = exception != nullptr;
    if (exception != nullptr)
    {
        StepDepthLeave();
        return true;
    }
    if (moved)
    {
        if (coroutine->m_Owner != nullptr)
            HandleCurrent(coroutine);
        StepDepthLeave();
        return true;
    }
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        waiter->m_Awaited = nullptr;
        coroutine->m_Waiter = nullptr;
        if (waiter->m_Owner != nullptr)
        {
            coroutine->m_Finished = true;
            Run(waiter);
        }
        Release(waiter);
    }
    StepDepthLeave();
    return true;
}

void Coroutine::HandleCurrent(Coroutine* coroutine)
{
    MonoObject* enumerator = coroutine->GetEnumerator();
    ManagedMethodRef method = coroutine->m_CurrentMethod;
    // A struct enumerator's Current reads the boxed data that MoveNext changed.
    ManagedMethodCall call = coroutine->m_CurrentOnValue ? ManagedMethodCall(ManagedMethodCall::OnValueData{},
                                                                             mono_object_unbox(enumerator), method)
                                                         : ManagedMethodCall(enumerator, method);
    call.m_LogContext = OwnerID(coroutine);
    call.m_ProfilerClass = coroutine->m_Owner->GetManagedClass();
    MonoObject* exception = nullptr;
    MonoObject* yielded = call.Invoke(&exception);
    // Current is script code: it may have stopped the routine or destroyed its owner, and every
    // destruction stops the owner's routines, which clears their owner. The record itself lives on
    // by the reference its caller holds.
    if (exception != nullptr || coroutine->m_Owner == nullptr)
        return;
    if (yielded != nullptr)
        ProcessYield(coroutine, yielded);
    else
        QueueNextFrame(coroutine);
}

void Coroutine::ProcessYield(Coroutine* coroutine, MonoObject* yielded)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoClass* klass = mono_object_get_class(yielded);
    auto is = [klass](MonoClass* candidate)
    { return candidate != nullptr && ManagedClassIsSubclassOf(klass, candidate); };
    MonoBehaviour* owner = coroutine->m_Owner;

    if (is(cached->waitForSeconds))
    {
        const float seconds = ReadFirstField<float>(yielded);
        if (std::isnan(seconds))
            LogMessage("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.", 0,
                       "", 0, kLogModeError, OwnerID(coroutine));
        QueueCoroutineContinuation(coroutine, seconds, kNextFrameMode);
        return;
    }
    if (is(cached->waitForFixedUpdate))
    {
        QueueCoroutineContinuation(coroutine, 0.0f, kRunFixedFrameRate);
        return;
    }
    if (is(cached->waitForEndOfFrame))
    {
        QueueCoroutineContinuation(coroutine, -1.0f, kEndOfFrame);
        return;
    }
    if (is(GetCorlibClasses().ienumerator))
    {
        ++coroutine->m_RefCount;
        Coroutine* nested = nullptr;
        if (!StartCoroutineManaged(owner, yielded, ManagedMethodRef(), &nested))
        {
            Release(coroutine);
            return;
        }
        if (nested == nullptr)
        {
            // Done in its first step: the link's reference goes to the next frame's call.
            DelayedCallManager::QueueDelayedCall(&Coroutine::ContinueCallback, OwnerID(coroutine), 0.0f, coroutine,
                                                 0.0f, &Coroutine::ReleaseCleanup, kNextFrameMode);
            return;
        }
        coroutine->m_IsNested = true;
        nested->m_IsNested = true;
        nested->m_Waiter = coroutine;
        coroutine->m_Awaited = nested;
        return;
    }
    if (is(cached->coroutine))
    {
        auto* other = ReadFirstField<Coroutine*>(yielded);
        if (other != nullptr)
        {
            if (other->m_Finished)
            {
                ContinueCallback(owner, coroutine);
                return;
            }
            if (other->m_Waiter != nullptr)
            {
                LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                           "can wait for another coroutine!",
                           0, "", 0, kLogModeLog, OwnerID(coroutine));
                return;
            }
            ++coroutine->m_RefCount;
            other->m_Waiter = coroutine;
            coroutine->m_Awaited = other;
            return;
        }
    }
    if (is(cached->asyncOperation))
    {
        auto* operation = ReadFirstField<AsyncOperation*>(yielded);
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                QueueNextFrame(coroutine);
                return;
            }
            if (operation->HasCoroutineCallback())
            {
                LogMessage("This asynchronous operation is already being yielded from another coroutine. An "
                           "asynchronous operation can only be yielded once.",
                           0, "", 0, kLogModeError, OwnerID(coroutine));
                QueueNextFrame(coroutine);
                return;
            }
            ++coroutine->m_RefCount;
            operation->SetCoroutineCallback(&Coroutine::ContinueCallback, owner, coroutine, &Coroutine::ReleaseCleanup);
            operation->Retain();
            if (coroutine->m_PendingOperation != nullptr)
                coroutine->m_PendingOperation->Release();
            coroutine->m_PendingOperation = operation;
            return;
        }
    }
    QueueNextFrame(coroutine);
}

int32_t Coroutine::ContinueCallback(Object* object, void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (object != nullptr && object == coroutine->m_Owner)
        return Run(coroutine) ? 1 : 0;
    LogMessage("Coroutine continue failure", 0, "", 0, kLogModeError, 0);
    return 1;
}

void Coroutine::ReleaseCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_HasManagedWrapper == 0)
        return;
    if (coroutine->m_RefCount != 0)
    {
        coroutine->m_HasManagedWrapper = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        LogMessage("coroutine->IsInList()", 0, "", 0, kLogModeError, 0);
        coroutine->Unlink();
    }
    delete coroutine;
}

bool Coroutine::MatchByName(void* userData, void* name)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->m_Routine.IsNull() || name == nullptr)
        return false;
    const char* routine = GetManagedMethodName(coroutine->m_Routine);
    return routine != nullptr && std::strcmp(routine, static_cast<const char*>(name)) == 0;
}

bool Coroutine::MatchByEnumerator(void* userData, void* enumeratorReference)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->m_Enumerator.IsEmpty() || enumeratorReference == nullptr)
        return false;
    MonoObject* enumerator = *static_cast<MonoObject**>(enumeratorReference);
    if (coroutine->GetEnumerator() == enumerator)
        return true;
    return coroutine->m_IsNested && coroutine->m_Waiter != nullptr &&
           coroutine->m_Waiter->GetEnumerator() == enumerator;
}

bool Coroutine::MatchByCoroutine(void* userData, void* target)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    return coroutine == target || (coroutine->m_IsNested && coroutine->m_Waiter == target);
}

int32_t Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->m_RefCount <= 0)
        return CleanUp(coroutine);
    return 1;
}

void Coroutine::ReleaseCleanup(void* coroutine)
{
    Release(static_cast<Coroutine*>(coroutine));
}

int32_t Coroutine::CleanUp(Coroutine* first)
{
    // A waiter whose last reference goes is cleaned up before the rest of its awaited record, as a
    // recursion would; the chain can be long, so the records wait on a stack of their own.
    dynamic_array<Coroutine*> suspended(kLabelTempAlloc);
    Coroutine* current = first;
    for (;;)
    {
        current->m_Finished = true;
        if (Coroutine* waiter = current->m_Waiter)
        {
            waiter->m_Awaited = nullptr;
            if (--waiter->m_RefCount <= 0)
            {
                suspended.push_back(current);
                current = waiter;
                continue;
            }
        }
        for (;;)
        {
            current->m_Waiter = nullptr;
            const int32_t result = current->FinishCleanUp();
            if (suspended.empty())
                return result;
            current = suspended.back();
            suspended.pop_back();
        }
    }
}

int32_t Coroutine::FinishCleanUp()
{
    if (m_Awaited != nullptr)
    {
        m_Awaited->m_Waiter = nullptr;
        m_Awaited = nullptr;
    }
    Unlink();
    if (AsyncOperation* operation = m_PendingOperation)
    {
        // The operation's completion must not resume or release this record any more.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        m_PendingOperation = nullptr;
        operation->Release();
    }
    m_Enumerator.Release();
    if (m_HasManagedWrapper != 0)
        return 1;
    delete this;
    return 0;
}
