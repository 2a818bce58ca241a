// The coroutines a behaviour runs: starting one from an enumerator, by method name or from a method
// the engine called, and stopping them by name, enumerator, record or all. The records live in the
// behaviour's list m_ActiveCoroutines; stops walk it from the oldest record.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedMethodLookups.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

#include <cstring>

namespace
{
void LogWithContext(const EngineString& text, LogMode mode, const Object* context)
{
    LogMessage(text.c_str(), 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0);
}

Coroutine* Oldest(CoroutineListNode& head)
{
    return head.IsEmptyHead() ? nullptr : static_cast<Coroutine*>(head.previous);
}

// Walks from the oldest record to the newest.
template <class Test>
Coroutine* FindOldest(CoroutineListNode& head, Test&& test)
{
    for (CoroutineListNode* node = head.previous; node != &head; node = node->previous)
    {
        auto* coroutine = static_cast<Coroutine*>(node);
        if (test(*coroutine))
            return coroutine;
    }
    return nullptr;
}

void CancelContinuations(MonoBehaviour& behaviour, DelayedCallPredicate predicate, void* argument)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelDelayedCalls(behaviour.GetInstanceID(), &Coroutine::ContinueCallback, predicate, argument);
}
} // namespace

bool StartCoroutineManaged(MonoBehaviour* behaviour, MonoObject* enumerator, ManagedMethodRef routine,
                           Coroutine** record)
{
    const CorlibClasses& corlib = GetCorlibClasses();
    // The runtime aborts when asked for an interface method of a class that does not implement it.
    const bool isEnumerator = enumerator != nullptr && corlib.ienumerator != nullptr &&
                              ManagedClassIsSubclassOf(mono_object_get_class(enumerator), corlib.ienumerator);
    const ManagedMethodRef moveNext =
        isEnumerator ? ResolveVirtualMethod(enumerator, corlib.moveNext) : ManagedMethodRef();
    const ManagedMethodRef current =
        isEnumerator ? ResolveVirtualMethod(enumerator, corlib.getCurrent) : ManagedMethodRef();
    if (moveNext.IsNull() || current.IsNull())
    {
        EngineString text = routine.IsNull()
                                ? EngineString("Coroutine couldn't be started!")
                                : FormatString("Coroutine '%s' couldn't be started!", GetManagedMethodName(routine));
        LogWithContext(text, kLogModeLog, behaviour);
        return false;
    }
    auto* coroutine = new Coroutine();
    *record = coroutine;
    coroutine->m_Enumerator.AcquireStrongCached(enumerator);
    coroutine->m_Routine = routine;
    coroutine->m_MoveNextMethod = moveNext;
    coroutine->m_CurrentMethod = current;
    MonoClass* declaring = ManagedMethodClass(current);
    coroutine->m_CurrentOnValue = declaring != nullptr && mono_class_is_valuetype(declaring);
    coroutine->m_Owner = behaviour;
    coroutine->m_RefCount = 1;
    coroutine->InsertAfter(behaviour->GetActiveCoroutines());

    bool threw = false;
    Coroutine::Run(coroutine, &threw);
    if (coroutine->m_RefCount > 1)
    {
        Coroutine::Release(coroutine);
        return true;
    }
    Coroutine::Release(coroutine);
    *record = nullptr;
    return !threw;
}

MonoObject* CreateManagedCoroutine(Coroutine* record)
{
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    MonoObject* managed = cached != nullptr ? CreateManagedObject(cached->coroutine) : nullptr;
    if (managed == nullptr)
        return nullptr;
    record->m_HasManagedWrapper = 1;
    std::memcpy(reinterpret_cast<uint8_t*>(managed) + kManagedObjectFieldOffset, &record, sizeof(record));
    return managed;
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    if (!IsGameObjectActive())
    {
        LogWithContext(
            FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
            kLogModeError, this);
        return nullptr;
    }
    Coroutine* record = nullptr;
    StartCoroutineManaged(this, enumerator, ManagedMethodRef(), &record);
    return record != nullptr ? CreateManagedCoroutine(record) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsGameObjectActive())
    {
        LogWithContext(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                    name, GetName()),
                       kLogModeError, this);
        return nullptr;
    }
    const ManagedMethodRef method =
        GetInstance() != nullptr ? FindMethodInClassOrParents(GetManagedClass(), name, kManagedMethodInstanceOnly)
                                 : ManagedMethodRef();
    if (method.IsNull())
    {
        LogWithContext(FormatString("Coroutine '%s' couldn't be started!", name), kLogModeError, this);
        return nullptr;
    }
    return InvokeMethodOrCoroutine(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    Coroutine* record = StartCoroutineByName(name, argument);
    return record != nullptr ? CreateManagedCoroutine(record) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineIfEnumeratorMethod(ManagedMethodRef method, MonoObject* returned)
{
    if (returned == nullptr || !IsCoroutineMethod(method, GetCorlibClasses()))
        return nullptr;
    Coroutine* record = nullptr;
    StartCoroutineManaged(this, returned, method, &record);
    return record;
}

void MonoBehaviour::StopCoroutineNow(Coroutine* coroutine)
{
    coroutine->Unlink();
    coroutine->m_Owner = nullptr;
    if (Coroutine* awaited = coroutine->m_Awaited)
    {
        awaited->m_Waiter = nullptr;
        coroutine->m_Awaited = nullptr;
        Coroutine::Release(coroutine);
        return;
    }
    AsyncOperation* operation = coroutine->m_PendingOperation;
    // Only an operation that still holds the coroutine's callback holds a reference; one that already
    // resumed it gave its reference back.
    if (operation != nullptr && operation->HasCoroutineCallback())
    {
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        Coroutine::Release(coroutine);
    }
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    CancelContinuations(*this, &Coroutine::MatchByName, const_cast<char*>(name));
    Coroutine* found = FindOldest(
        m_ActiveCoroutines, [name](Coroutine& coroutine)
        { return !coroutine.m_Routine.IsNull() && std::strcmp(GetManagedMethodName(coroutine.m_Routine), name) == 0; });
    if (found != nullptr)
        StopCoroutineNow(found);
}

void MonoBehaviour::StopCoroutineByEnumerator(MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    CancelContinuations(*this, &Coroutine::MatchByEnumerator, &enumerator);
    Coroutine* found = FindOldest(m_ActiveCoroutines, [enumerator](Coroutine& coroutine)
                                  { return coroutine.GetEnumerator() == enumerator; });
    if (found != nullptr)
        StopCoroutineNow(found);
}

void MonoBehaviour::StopCoroutineRecord(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // A record its managed object keeps alive may belong to another behaviour: it is detached from that
    // behaviour, and its pending wait, which this behaviour cannot cancel, ends it with an error.
    if (coroutine->m_HasManagedWrapper != 0 && coroutine->m_Owner != nullptr && coroutine->m_Owner != this)
    {
        StopCoroutineNow(coroutine);
        return;
    }
    CancelContinuations(*this, &Coroutine::MatchByCoroutine, coroutine);
    // The cancelled call may have been the last reference; a record still in use is in a list or held
    // by its managed object, and only a record of this behaviour is stopped here.
    if (FindOldest(m_ActiveCoroutines, [coroutine](Coroutine& candidate) { return &candidate == coroutine; }))
        StopCoroutineNow(coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.IsEmptyHead())
        return;
    CancelContinuations(*this, nullptr, nullptr);
    while (Coroutine* oldest = Oldest(m_ActiveCoroutines))
        StopCoroutineNow(oldest);
}
