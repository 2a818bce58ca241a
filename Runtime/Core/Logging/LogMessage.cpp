#include "Runtime/Core/Logging/LogMessage.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Core/Registries/PlatformServices.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<int32_t> g_StackTraceLogTypes[kLogKindCount] = {1, 1, 1, 0, 1, 1};
std::atomic<bool> g_StackTraceLogTypesFromCommandLine{false};

std::atomic<ScriptStackTraceProvider> g_ScriptStackTraceProvider{nullptr};
std::atomic<LogEntryHandler> g_LogEntryHandler{nullptr};
std::atomic<RemoveLogEntriesByIdentifierHook> g_RemoveByIdentifierHook{nullptr};
std::atomic<ClearAllLogEntriesHook> g_ClearAllHook{nullptr};

// Console listeners in insertion order. Nodes are added and removed on the main thread at start-up
// and shutdown; threads that log walk the list without a lock.
struct ListenerNode
{
    ConsoleListener listener;
    std::atomic<ListenerNode*> next;
};
std::atomic<ListenerNode*> g_Listeners{nullptr};
std::atomic<FILE*> g_CleanedLogStream{nullptr};

// 1 while this thread is writing a report: a report raised meanwhile is dropped.
thread_local bool t_InsideOutput = false;

// Held shared while a report walks the log-callback list, alone while a caller changes it.
ReadWriteLock g_LogCallbacksLock;

void WriteToCleanedLog(LogKind, const char* format, va_list args)
{
    FILE* stream = g_CleanedLogStream.load(std::memory_order_acquire);
    if (stream == nullptr)
        return;
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void CallListeners(LogKind kind, const char* format, ...)
{
    for (ListenerNode* node = g_Listeners.load(std::memory_order_acquire); node;
         node = node->next.load(std::memory_order_acquire))
    {
        va_list args;
        va_start(args, format);
        node->listener(kind, format, args);
        va_end(args);
    }
}

LogKind ConsoleKindFromMode(LogMode mode)
{
    if (mode & 0x404)
        return LogKind::Log;
    if (mode & 0x280)
        return LogKind::Warning;
    if (mode & kLogModeAssertMask)
        return LogKind::Assert;
    return LogKind::Error;
}

// The text followed, when trace is non-null, by a line break and the trace. When the memory cannot be
// had the text is taken without its trace, so the report still goes out.
void BuildEntryText(EngineString& result, const char* prefix, const char* message, const char* trace)
{
    bool built = result.assign(prefix) && result.append(message);
    if (built && trace != nullptr)
        built = result.append("\n") && result.append(trace);
    if (!built)
        result.AssignReference(message, uint32_t(std::strlen(message)));
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}
} // namespace

LogKind LogKindFromMode(LogMode mode)
{
    if (mode & kLogModeException)
        return LogKind::Exception;
    if (mode & kLogModeErrorMask)
        return LogKind::Error;
    if (mode & kLogModeAssertMask)
        return LogKind::Assert;
    if (mode & kLogModeWarningMask)
        return LogKind::Warning;
    return LogKind::Log;
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, LogMode mode,
                int32_t instanceID, int32_t identifier, uint32_t extra)
{
    LogEntry entry;
    entry.message = OrEmpty(message);
    entry.errorNumber = errorNumber;
    entry.file = OrEmpty(file);
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.extra = extra;
    DispatchLogEntry(entry);
}

void LogAssertion(const char* message, const char* file, int32_t line)
{
    LogMessage(message, 0, file, line, kLogModeAssert);
}

void DispatchLogEntry(const LogEntry& source)
{
    // The output would drop it anyway; returning here keeps a failing trace provider from recursing.
    if (t_InsideOutput)
        return;
    LogEntry entry = source;
    entry.message = OrEmpty(entry.message);
    entry.file = OrEmpty(entry.file);
    EngineString handlerStackTrace(kLabelTempAlloc);
    EngineString stackTrace(kLabelTempAlloc);
    EngineString file(kLabelTempAlloc);

    LogKind kind = LogKindFromMode(entry.mode);
    StackTraceLogType type = GetStackTraceLogType(int32_t(kind));
    if ((entry.mode & kLogModeNoStackTrace) == 0 && type == StackTraceLogType::ScriptOnly)
    {
        if (ScriptStackTraceProvider provider = g_ScriptStackTraceProvider.load(std::memory_order_acquire))
        {
            EngineString message(kLabelTempAlloc);
            message.assign(entry.message);
            file.assign(entry.file);
            provider(message, handlerStackTrace, stackTrace, entry.errorNumber, file, &entry.line, entry.mode,
                     entry.instanceID);
            entry.file = file.c_str();
        }
    }
    else if ((entry.mode & kLogModeNoStackTrace) == 0 && type == StackTraceLogType::Full)
    {
        EngineString native = GetNativeStackTrace(0);
        handlerStackTrace = native;
        stackTrace = native;
    }
    entry.handlerStackTrace = handlerStackTrace.c_str();
    entry.stackTrace = stackTrace.c_str();
    OutputLogEntry(entry);
}

void OutputLogEntry(const LogEntry& entry)
{
    LogKind kind = LogKindFromMode(entry.mode);
    if (t_InsideOutput)
        return;
    t_InsideOutput = true;

    const char* message = OrEmpty(entry.message);
    const char* file = OrEmpty(entry.file);
    g_LogCallbacksLock.ReadLock();
    GetEngineCallbacks().logCallbacks.Invoke(entry, kind, IsMainThread());
    g_LogCallbacksLock.ReadUnlock();

    // The texts are built only where they are read: a plain log line allocates nothing.
    LogEntryHandler handler = g_LogEntryHandler.load(std::memory_order_acquire);
    EngineString handlerText;
    if (entry.errorNumber != 0)
    {
        CallListeners(kind, "%s (Error: %d)\n\n", message, entry.errorNumber);
    }
    else if (kind == LogKind::Assert)
    {
        BuildEntryText(handlerText, "Assertion failed: ", message, entry.handlerStackTrace);
        CallListeners(LogKind::Assert, "%s\n\n", handlerText.c_str());
    }
    else
    {
        CallListeners(kind, "%s\n\n", message);
    }
    if (handler != nullptr && kind != LogKind::Assert)
        BuildEntryText(handlerText, "", message, entry.handlerStackTrace);

    LogKind consoleKind = ConsoleKindFromMode(entry.mode);
    if (GetStackTraceLogType(int32_t(kind)) == StackTraceLogType::None && (entry.mode & kLogModeFullFormMask) == 0)
    {
        WriteToConsole(consoleKind, "%s\n", message);
    }
    else
    {
        EngineString consoleText;
        BuildEntryText(consoleText, "", message, entry.stackTrace);
        char errorText[128] = "";
        if (entry.errorNumber != 0)
            std::snprintf(errorText, sizeof(errorText), "Error: %i ", int(entry.errorNumber));
        bool multiLine = std::strchr(consoleText.c_str(), '\n') != nullptr;
        WriteToConsole(consoleKind, "%s %s(%sFilename: %s Line: %i)%s", consoleText.c_str(), multiLine ? "\n" : "",
                       errorText, file, int(entry.line), multiLine ? "\n\n" : "\n");
    }

    if (handler != nullptr)
        handler(handlerText, entry.errorNumber, file, entry.line, entry.mode, entry.instanceID, entry.identifier,
                entry.extra);

    t_InsideOutput = false;
}

void SetStackTraceLogType(int32_t kind, StackTraceLogType type)
{
    // Scripts pass kinds through unchecked.
    if (kind < 0 || kind >= kLogKindCount)
        return;
    g_StackTraceLogTypes[kind].store(int32_t(type), std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(int32_t kind)
{
    if (kind < 0 || kind >= kLogKindCount)
        return StackTraceLogType::None;
    return StackTraceLogType(g_StackTraceLogTypes[kind].load(std::memory_order_relaxed));
}

void SetAllStackTraceLogTypes(StackTraceLogType type)
{
    for (std::atomic<int32_t>& entry : g_StackTraceLogTypes)
        entry.store(int32_t(type), std::memory_order_relaxed);
}

void SetCommandLineStackTraceLogType(bool given, StackTraceLogType type)
{
    if (given)
        SetAllStackTraceLogTypes(type);
    g_StackTraceLogTypesFromCommandLine.store(given);
}

bool HasCommandLineStackTraceLogType()
{
    return g_StackTraceLogTypesFromCommandLine.load();
}

void SetStackTraceLogTypesFromSettings(const StackTraceLogType (&types)[kLogKindCount])
{
    // The user's explicit choice on the command line outranks the built-in settings.
    if (HasCommandLineStackTraceLogType())
        return;
    for (int32_t kind = 0; kind < kLogKindCount; ++kind)
        SetStackTraceLogType(kind, types[kind]);
}

void SetScriptStackTraceProvider(ScriptStackTraceProvider provider)
{
    g_ScriptStackTraceProvider.store(provider, std::memory_order_release);
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    g_LogEntryHandler.store(handler, std::memory_order_release);
}

void ClearLogEntryHandler(LogEntryHandler handler)
{
    LogEntryHandler expected = handler;
    g_LogEntryHandler.compare_exchange_strong(expected, nullptr);
}

void AddConsoleListener(ConsoleListener listener)
{
    ListenerNode* node = VELTO_NEW(ListenerNode, kLabelLog)();
    if (node == nullptr)
        return;
    node->listener = listener;
    node->next.store(nullptr, std::memory_order_relaxed);
    std::atomic<ListenerNode*>* link = &g_Listeners;
    while (ListenerNode* next = link->load(std::memory_order_acquire))
        link = &next->next;
    link->store(node, std::memory_order_release);
}

void RemoveConsoleListener(ConsoleListener listener)
{
    std::atomic<ListenerNode*>* link = &g_Listeners;
    while (ListenerNode* node = link->load(std::memory_order_acquire))
    {
        if (node->listener != listener)
        {
            link = &node->next;
            continue;
        }
        link->store(node->next.load(std::memory_order_acquire), std::memory_order_release);
        VELTO_DELETE(node, kLabelLog);
    }
}

void AddFileConsoleListener(FILE* stream)
{
    g_CleanedLogStream.store(stream, std::memory_order_release);
    AddConsoleListener(&WriteToCleanedLog);
}

void ReleaseLogging()
{
    ListenerNode* node = g_Listeners.exchange(nullptr, std::memory_order_acq_rel);
    while (node)
    {
        ListenerNode* next = node->next.load(std::memory_order_relaxed);
        VELTO_DELETE(node, kLabelLog);
        node = next;
    }
    ClearLogFilePath();
}

void SetRemoveLogEntriesByIdentifierHook(RemoveLogEntriesByIdentifierHook hook)
{
    g_RemoveByIdentifierHook.store(hook, std::memory_order_release);
}

void SetClearAllLogEntriesHook(ClearAllLogEntriesHook hook)
{
    g_ClearAllHook.store(hook, std::memory_order_release);
}

void RemoveLogEntriesByIdentifier(int32_t identifier)
{
    if (RemoveLogEntriesByIdentifierHook hook = g_RemoveByIdentifierHook.load(std::memory_order_acquire))
        hook(identifier);
}

void ClearAllLogEntries()
{
    if (ClearAllLogEntriesHook hook = g_ClearAllHook.load(std::memory_order_acquire))
        hook();
}

void DebugCheckFailed(const char*, const char*, int32_t) {}

bool AddLogCallbackOnce(LogCallback callback)
{
    auto& list = GetEngineCallbacks().logCallbacks;
    // Inside a report this thread already holds the lock shared.
    const bool locked = !t_InsideOutput;
    if (locked)
        g_LogCallbacksLock.WriteLock();
    bool added = false;
    bool full = false;
    if (!list.Contains(callback))
    {
        full = list.GetCount() >= kMaxCallback;
        added = !full && list.Register(callback);
    }
    if (locked)
        g_LogCallbacksLock.WriteUnlock();
    // Logging dispatches under the lock, so the error waits until it is free.
    if (full)
        detail::ReportCallbackListFull();
    return added;
}

void RemoveLogCallback(LogCallback callback)
{
    const bool locked = !t_InsideOutput;
    if (locked)
        g_LogCallbacksLock.WriteLock();
    GetEngineCallbacks().logCallbacks.Unregister(callback);
    if (locked)
        g_LogCallbacksLock.WriteUnlock();
}
