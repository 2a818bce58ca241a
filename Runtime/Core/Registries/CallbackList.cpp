#include "Runtime/Core/Registries/CallbackList.h"

#include "Runtime/Core/Logging/LogMessage.h"

namespace
{
// The innermost invocation running on this thread. Only the invoking thread unregisters during its
// own invocation, so each thread tracks its own.
thread_local detail::CallbackInvocation* t_Invocations = nullptr;

} // namespace

namespace detail
{
void BeginCallbackInvocation(CallbackInvocation& invocation)
{
    invocation.outer = t_Invocations;
    t_Invocations = &invocation;
}

void EndCallbackInvocation(CallbackInvocation& invocation)
{
    t_Invocations = invocation.outer;
}

void NoteCallbackRemoved(const void* list, uint32_t index)
{
    for (CallbackInvocation* invocation = t_Invocations; invocation; invocation = invocation->outer)
    {
        if (invocation->list == list && int32_t(index) <= invocation->cursor)
            --invocation->cursor;
    }
}

void ReportCallbackListFull()
{
    LogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeSevereError);
}
} // namespace detail
