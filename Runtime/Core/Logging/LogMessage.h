#pragma once

// The single road of every report: errors, warnings, asserts, exceptions and log lines. A report is
// classified into a log kind by its mode bits, given the stack traces its kind asks for, offered to
// the log callbacks, written to the console stream, passed to the console listeners and finally to
// the optional log-entry handler. Any thread may log; the hooks, the handler and the stack-trace
// table are set on the main thread at start-up and shutdown and read unlocked. A report raised while
// the same thread is writing one is dropped.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

using LogMode = uint32_t;

// Mode bits that choose the kind; other bits travel unchanged to callbacks and the handler.
constexpr LogMode kLogModeError = 0x1;
constexpr LogMode kLogModeAssert = 0x2;
constexpr LogMode kLogModeLog = 0x4;
constexpr LogMode kLogModeWarning = 0x200;
constexpr LogMode kLogModeException = 0x20000;
constexpr LogMode kLogModeErrorMask = 0x102951;
constexpr LogMode kLogModeAssertMask = 0x200002;
constexpr LogMode kLogModeWarningMask = 0x1280;
constexpr LogMode kLogModeNoStackTrace = 0x40000;
// Bits that write the full form of an entry even when its kind carries no stack trace.
constexpr LogMode kLogModeFullFormMask = 0x300;

// The composite modes callers pass; each value has one name. A plain error or warning is
// kLogModeError or kLogModeWarning above.
// A severe error: the engine's own machinery failed or data may be lost (an allocator that overflows
// or is handed a foreign block, a pool or registry at its limit, a file replacement not rolled back).
constexpr LogMode kLogModeSevereError = 0x11;
// A fatal error: memory is exhausted, or a file the player reads is corrupted or shorter than it says.
constexpr LogMode kLogModeFatalError = 0x8011;

enum class LogKind : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
    // Plain text from PrintToConsole; never derived from mode bits.
    Console = 5,
};
constexpr int32_t kLogKindCount = 6;

enum class StackTraceLogType : int32_t
{
    None = 0,
    ScriptOnly = 1,
    Full = 2,
};

struct LogEntry
{
    const char* message = "";
    // Appended to the text of the log-entry handler; null or empty when none.
    const char* handlerStackTrace = nullptr;
    // Appended to the console text and visible to log callbacks; null or empty when none.
    const char* stackTrace = nullptr;
    int32_t errorNumber = 0;
    const char* file = "";
    int32_t line = 0;
    LogMode mode = 0;
    int32_t instanceID = 0;
    // Tag by which a host can later remove the entries of one source.
    int32_t identifier = 0;
    uint32_t extra = 0;
};

LogKind LogKindFromMode(LogMode mode);

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, LogMode mode,
                int32_t instanceID = 0, int32_t identifier = 0, uint32_t extra = 0);
void LogAssertion(const char* message, const char* file, int32_t line);
// Attaches the stack traces the entry's kind asks for, then outputs it.
void DispatchLogEntry(const LogEntry& entry);
// Outputs an entry whose stack traces are already filled in.
void OutputLogEntry(const LogEntry& entry);

// Kinds outside 0..5 are ignored by the setter and read as None.
void SetStackTraceLogType(int32_t kind, StackTraceLogType type);
StackTraceLogType GetStackTraceLogType(int32_t kind);
void SetAllStackTraceLogTypes(StackTraceLogType type);
// The command line's choice of stack traces for every kind: when given it is applied at once and kept
// over the player settings, which load later.
void SetCommandLineStackTraceLogType(bool given, StackTraceLogType type = StackTraceLogType::None);
bool HasCommandLineStackTraceLogType();
// The player settings' six entries; ignored when the command line chose.
void SetStackTraceLogTypesFromSettings(const StackTraceLogType (&types)[kLogKindCount]);

// Fills the two traces and may rewrite the file and line of the entry.
using ScriptStackTraceProvider = void (*)(const EngineString& message, EngineString& handlerStackTrace,
                                          EngineString& stackTrace, int32_t errorNumber, EngineString& file,
                                          int32_t* line, LogMode mode, int32_t instanceID);
void SetScriptStackTraceProvider(ScriptStackTraceProvider provider);

using LogEntryHandler = void (*)(const EngineString& text, int32_t errorNumber, const char* file, int32_t line,
                                 LogMode mode, int32_t instanceID, int32_t identifier, uint32_t extra);
void SetLogEntryHandler(LogEntryHandler handler);
// Clears the handler only when it is the given one.
void ClearLogEntryHandler(LogEntryHandler handler);

// Receives every report in the manner of vprintf, in insertion order.
using ConsoleListener = void (*)(LogKind kind, const char* format, va_list args);
void AddConsoleListener(ConsoleListener listener);
// Removes every insertion of the listener.
void RemoveConsoleListener(ConsoleListener listener);
// Makes the stream the cleaned-log stream and adds the listener that writes and flushes it.
void AddFileConsoleListener(FILE* stream);
// Frees the listener list and the remembered log file path; the streams stay open.
void ReleaseLogging();

using RemoveLogEntriesByIdentifierHook = void (*)(int32_t identifier);
using ClearAllLogEntriesHook = void (*)();
void SetRemoveLogEntriesByIdentifierHook(RemoveLogEntriesByIdentifierHook hook);
void SetClearAllLogEntriesHook(ClearAllLogEntriesHook hook);
void RemoveLogEntriesByIdentifier(int32_t identifier);
void ClearAllLogEntries();

// Changes of the log-callback list (list 53 of the engine callbacks) for callers on any thread: made
// under the lock that the dispatch holds while it walks the list, so no report sees an entry half moved.
// A callback that changes the list while it runs (its own dispatch holds the lock) changes it directly.
using LogCallback = void (*)(const LogEntry& entry, LogKind kind, bool isMainThread);
// Appends the function unless an entry without user data has it; false then, and for a full list (the
// list's error is logged after the lock is given back).
bool AddLogCallbackOnce(LogCallback callback);
// Removes the first entry without user data that has the function; nothing when none.
void RemoveLogCallback(LogCallback callback);

// Does nothing in the player.
void DebugCheckFailed(const char* message, const char* file, int32_t line);
