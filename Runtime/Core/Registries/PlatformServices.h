#pragma once

// Services of the platform layer that the core calls. The core cannot link to that layer, so the
// layer installs its implementations here at start-up; until then the defaults below answer.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// The calling thread's native back-trace, one frame per line; empty by default.
using NativeStackTraceProvider = EngineString (*)(int32_t framesToSkip);
void SetNativeStackTraceProvider(NativeStackTraceProvider provider);
EngineString GetNativeStackTrace(int32_t framesToSkip);

// Starts the program or document named by the path in a child process; false when it cannot. The
// default launcher logs "LaunchApplication failed to launch " and the path.
using ApplicationLauncher = bool (*)(const EngineString& path);
void SetApplicationLauncher(ApplicationLauncher launcher);
bool LaunchApplication(const EngineString& path);

// The machine's physical memory in whole MiB, at least 64. The default asks sysinfo(2); the platform
// layer installs its own reading at set-up.
using PhysicalMemoryProvider = int32_t (*)();
void SetPhysicalMemoryProvider(PhysicalMemoryProvider provider);
int32_t GetPhysicalMemoryMB();
