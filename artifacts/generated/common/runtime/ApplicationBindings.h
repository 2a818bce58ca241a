#pragma once

// The Application family's pieces beside its entry points: the log callback that hands log entries to
// the scripts' Application.CallLogCallback, and the operation that RequestUserAuthorization returns.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/AsyncOperation.h"

// Registered in the log-callback list while scripts listen for log messages. Calls the script handler
// with (message, stack trace, log type, logged on the main thread) from any thread that has a managed
// domain; on other threads, and without a script manager, it does nothing.
void ForwardLogMessageToScripts(const LogEntry& entry, LogKind kind, bool isMainThread);

// Done at once, with no progress: nothing on the desktop needs the user's permission.
class UserAuthorizationOperation : public AsyncOperation
{
public:
    UserAuthorizationOperation() : AsyncOperation(kLabelDefault) {}
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 0.0f; }
};

// A new operation with one reference, allocated with its label.
UserAuthorizationOperation* CreateUserAuthorizationOperation();
