#pragma once

// Starting programs, and handing documents and URLs to the desktop's opener "xdg-open". Children start
// without any code of ours running in them; children not waited for are reaped on later launches and at
// shutdown. Main thread.

#include "Runtime/Core/Text/EngineString.h"

#include <vector>

// quoteArguments wraps each argument in double quotes (no shell is involved, so they arrive as written).
// With waitForExit the call returns after the program ended, true whatever its exit status; false when
// the program cannot be started ("Error: execv(%s): %s") or the process not created.
bool LaunchApplication(const EngineString& program, const std::vector<EngineString>& arguments, bool quoteArguments,
                       bool waitForExit);
// "xdg-open" with the path, not waited for.
bool OpenWithDefaultApplication(const EngineString& path);
// "xdg-open" with the url as its one argument, not waited for. A text starting with '-' is refused, since
// the opener would read it as an option.
void OpenURL(const EngineString& url);
