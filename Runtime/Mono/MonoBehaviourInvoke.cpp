// Invoke and InvokeRepeating: calls of a behaviour's own method by name, queued with the delayed-call
// manager. The behaviour keeps nothing: the queue's entries, told apart from the behaviour's other
// delayed calls by InvokeCallback, are the only record, and each owns its name copy.

#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/GameObjects/DelayedCallManager.h"

#include <cstring>

namespace
{
// The 32-bit float nearest to 1e-5; smaller rates would flood the queue.
constexpr float kMinimumRepeatRate = 0.00001f;
constexpr uint32_t kInvokeModes = kRunFixedFrameRate | kRunDynamicFrameRate;

// The runtime's UTF-8 copy, freed with FreeInvokeName; null only for a string the runtime cannot convert.
char* CopyInvokeName(MonoString* const* name)
{
    MonoString* string = name != nullptr ? *name : nullptr;
    if (string == nullptr)
        RaiseArgumentNullException("methodName");
    return g_MonoFunctions.mono_string_to_utf8(string);
}

// Runs the query with the name copy and frees it; false without a copy or a manager.
template <class Query>
bool WithInvokeName(MonoString* const* name, Query&& query)
{
    char* copy = CopyInvokeName(name);
    if (copy == nullptr)
        return false;
    bool answer = false;
    if (DelayedCallManager* manager = GetDelayedCallManager())
        answer = query(*manager, copy);
    MonoBehaviour::FreeInvokeName(copy);
    return answer;
}
} // namespace

void MonoBehaviour::InvokeDelayed(MonoString* const* name, float delay, float repeatRate)
{
    // Written so that NaN fails too.
    if (!(repeatRate == 0.0f || repeatRate > kMinimumRepeatRate))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    char* copy = CopyInvokeName(name);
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
