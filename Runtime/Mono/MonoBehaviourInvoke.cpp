// Invoke and InvokeRepeating: calls of a behaviour's own method by name, queued with the delayed-call
// manager. The behaviour keeps nothing: the queue's entries, told apart from the behaviour's other
// delayed calls by InvokeCallback, are the only record, and each owns its name copy.

#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"

#include <cstring>

namespace
{
// The 32-bit float nearest to 1e-5; smaller rates would flood the queue.
constexpr float kMinimumRepeatRate = 0.00001f;
constexpr uint32_t kInvokeModes = kRunFixedFrameRate | kRunDynamicFrameRate;

MonoString* RequireInvokeName(MonoString* const* name)
{
    MonoString* string = name != nullptr ? *name : nullptr;
    if (string == nullptr)
        RaiseArgumentNullException("methodName");
    return string;
}

// Runs the query with a UTF-8 copy of the name, converted by the engine: the copy only lives for the
// query, and a runtime conversion and free would cost more than the queue search. False without a
// manager.
template <class Query>
bool WithInvokeName(MonoString* const* name, Query&& query)
{
    const EngineString copy = ConvertManagedStringToUtf8(RequireInvokeName(name));
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && query(*manager, const_cast<char*>(copy.c_str()));
}
} // namespace

void MonoBehaviour::InvokeDelayed(MonoString* const* name, float delay, float repeatRate)
{
    // Written so that NaN fails too.
    if (!(repeatRate == 0.0f || repeatRate > kMinimumRepeatRate))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    // The entry owns the runtime's copy, freed with FreeInvokeName; the runtime makes none only for a
    // string it cannot convert.
    char* copy = g_MonoFunctions.mono_string_to_utf8(RequireInvokeName(name));
    if (copy == nullptr)
        return;
    // The manager refuses a delay that is not finite, freeing the copy through the cleanup.
    DelayedCallManager::QueueDelayedCall(&InvokeCallback, GetInstanceID(), delay, copy, repeatRate, &FreeInvokeName,
                                         kInvokeModes);
}

void MonoBehaviour::CancelInvoke(MonoString* const* name)
{
    WithInvokeName(name,
                   [this](DelayedCallManager& manager, char* copy)
                   {
                       manager.CancelDelayedCalls(GetInstanceID(), &InvokeCallback, &InvokeNameMatches, copy);
                       return true;
                   });
}

void MonoBehaviour::CancelAllInvokes()
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelDelayedCalls(GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(MonoString* const* name) const
{
    return WithInvokeName(name,
                          [this](DelayedCallManager& manager, char* copy) {
                              return manager.HasDelayedCall(GetInstanceID(), &InvokeCallback, &InvokeNameMatches, copy);
                          });
}

bool MonoBehaviour::IsInvokingAny() const
{
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && manager->HasDelayedCall(GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

int32_t MonoBehaviour::InvokeCallback(Object* object, void* name)
{
    // Neither the enabled flag nor the game object's activity matters: an invoke runs regardless.
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(name));
    return 1;
}

bool MonoBehaviour::InvokeNameMatches(void* name, void* wanted)
{
    return std::strcmp(static_cast<const char*>(name), static_cast<const char*>(wanted)) == 0;
}

void MonoBehaviour::FreeInvokeName(void* name)
{
    g_MonoFunctions.mono_velto_g_free(name);
}
