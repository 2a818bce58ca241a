#pragma once

// The engine's handler of fatal signals in native code: SIGSEGV, SIGBUS, SIGFPE and SIGILL. It is
// installed before the runtime creates its root domain, so that the runtime's own handlers chain to
// it for faults outside managed code. It prints "Receiving unhandled NULL exception\n" and the
// native back-trace to the console stream, then ends the process with SIGABRT.
//
// Everything it does is safe in a signal handler: write(2) of text formatted into its own buffers,
// a re-entry guard, and a demangling buffer made at installation. SIGABRT gets its default action
// back before abort, so the runtime's crash reporter does not run.

#include <csignal>
#include <cstddef>
#include <cstdint>

void InstallCrashSignalHandlers();
void HandleCrashSignal(int signal, siginfo_t* information, void* context);
void PrintCrashBacktrace();

// Gives SIGSEGV and SIGABRT their default action again (shutdown).
void RestoreDefaultCrashSignals();

// Formats one back-trace line as "#%-3d%016p in %s\n" does with the C library, into the buffer
// (always NUL-terminated); returns the length written.
size_t FormatCrashFrameLine(char* buffer, size_t capacity, int32_t frame, uintptr_t address, const char* name);
