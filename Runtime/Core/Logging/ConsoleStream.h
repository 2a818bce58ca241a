#pragma once

// The console stream every report and console print ends in: standard output, or the log file that
// start-up opens with SetLogFile. One recursive lock covers switching the stream and each write and
// flush, so a log file is never closed under a writer. Nothing here writes to standard error.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Sees every console write first; answering false suppresses that write.
using ConsoleHook = bool (*)(LogKind kind, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
ConsoleHook GetConsoleHook();

// The console writer: the hook, then the console stream (standard output while none is set).
void WriteToConsoleV(LogKind kind, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void WriteToConsole(LogKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Plain text that is not a report: no stack trace, listeners or callbacks.
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the text line by line, each piece at most maxPieceLength characters (-1: 1023); runs of
// carriage returns and line feeds separate lines, so empty lines vanish.
void PrintLinesToConsole(const char* text, int32_t maxPieceLength = -1);

// Null, "" and "-" select standard output; any other path closes the current log file and opens the
// path for writing (truncating it). A path that cannot be opened leaves output on standard output.
void SetLogFile(const char* path);
FILE* GetConsoleStream();
// The stream without taking the lock, for a crash signal handler; null while standard output is only
// borrowed.
FILE* PeekConsoleStream();

// The path last given to SetLogFile (empty when none).
EngineString GetLogFilePath();
void SetLogFilePath(const char* path);
void SetLogFilePath(const EngineString& path);
void ClearLogFilePath();
bool HasLogFilePath();
// Passes the remembered log file path to LaunchApplication.
void OpenLogFileInViewer();

// The variable's value; empty when unset or empty.
EngineString GetEnvironmentString(const char* name);
EngineString GetLogFileFromEnvironment();
EngineString GetCleanedLogFileFromEnvironment();

void WriteRawToStandardOutput(const char* text, size_t length);
