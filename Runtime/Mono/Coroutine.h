#pragma once

// The native record of one running coroutine: a script's enumerator stepped one MoveNext at a time on
// the main thread, its continuation queued with the delayed-call manager, parked on another coroutine
// or on an asynchronous operation. Holders count in m_RefCount (the start, a running step, a queued
// continuation, a waiting link, an operation's callback); the last one cleans the record up, which
// frees it unless a managed Coroutine object still refers to it. Main thread only, no locks.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/ManagedObjectHandle.h"

#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;

// A link of a behaviour's circular coroutine list. The head's next side holds the newest record, its
// previous side the oldest. A record is in a list exactly when next is not null.
struct CoroutineListNode
{
    CoroutineListNode* next = nullptr;
    CoroutineListNode* previous = nullptr;

    bool IsInList() const { return next != nullptr; }
    // A head: links to itself.
    void MakeEmptyHead() { next = previous = this; }
    bool IsEmptyHead() const { return next == this; }
    // Links this right after the head on its next side, first unlinking it.
    void InsertAfter(CoroutineListNode& head);
    void Unlink();
};

struct Coroutine : CoroutineListNode
{
    Coroutine() = default;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    ManagedObjectHandle m_Enumerator;
    // The method that produced the enumerator; null when started from an enumerator object or nested.
    ManagedMethodRef m_Routine;
    ManagedMethodRef m_MoveNextMethod;
    ManagedMethodRef m_CurrentMethod;
    // Null once the coroutine has been stopped.
    MonoBehaviour* m_Owner = nullptr;
    int32_t m_RefCount = 0;
    uint32_t m_HasManagedWrapper = 0;
    bool m_Finished = false;
    // The one coroutine that waits for this one; the link holds a reference on the waiter.
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_Awaited = nullptr;
    // The last operation this coroutine yielded; one count of its reference count is held.
    AsyncOperation* m_PendingOperation = nullptr;
    bool m_IsNested = false;
    // Current is declared by a value type: it runs on the boxed enumerator's data. Fixed at the start.
    bool m_CurrentOnValue = false;

    MonoObject* GetEnumerator() const;

    // One step: false when the record's last reference went during it (the record may be gone);
    // otherwise true, and *threw tells whether MoveNext threw.
    static bool Run(Coroutine* coroutine, bool* threw = nullptr);
    // Reads Current after a successful MoveNext and arranges the continuation.
    static void HandleCurrent(Coroutine* coroutine);
    static void ProcessYield(Coroutine* coroutine, MonoObject* yielded);
    // The continuation of queued calls and of asynchronous operations: the step's result, or 1 (with
    // "Coroutine continue failure") when the object is not the owner.
    static int32_t ContinueCallback(Object* object, void* coroutine);
    // The release that the managed Coroutine object asks for.
    static void ReleaseCoroutine(Coroutine* coroutine);

    // Predicates of the stop operations over queued calls, given the call's user data.
    static bool MatchByName(void* coroutine, void* name);
    static bool MatchByEnumerator(void* coroutine, void* enumeratorReference);
    static bool MatchByCoroutine(void* coroutine, void* target);

    // MoveNext through the engine assembly's SetupCoroutine.InvokeMoveNext; false for false and for a
    // throw (logged against the owner, left in *exception).
    static bool InvokeMoveNext(Coroutine* coroutine, MonoObject** exception);
    // One reference less: 1 while references remain, else CleanUp's result.
    static int32_t Release(Coroutine* coroutine);
    // The cleanup signature of queued calls and operations.
    static void ReleaseCleanup(void* coroutine);
    // Finished, unlinked from waiter, awaited, list and operation, enumerator released; 0 when freed,
    // 1 when kept for its managed object.
    static int32_t CleanUp(Coroutine* coroutine);

private:
    // CleanUp's work after the waiter has been dealt with.
    int32_t FinishCleanUp();
};

// Queues the coroutine's continuation (taking one reference for the queued call) with the delay and
// mode; a delay that is not finite is clamped so that the call stays queued and stoppable.
void QueueCoroutineContinuation(Coroutine* coroutine, float delay, uint32_t mode);

// Steps that run inside other steps (waiters, finished coroutines, nested starts) nest at most this
// deep; a deeper step continues in the next frame.
constexpr int32_t kMaxNestedCoroutineSteps = 64;
