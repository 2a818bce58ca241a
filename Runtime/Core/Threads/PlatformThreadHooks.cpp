#include "Runtime/Core/Threads/PlatformThreadHooks.h"

void SetCurrentThreadName(const char*) {}

void OnThreadStart() {}

void OnThreadExit() {}
