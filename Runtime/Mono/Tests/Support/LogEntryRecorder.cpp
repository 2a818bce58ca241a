#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"

namespace
{
LogEntryRecorder* g_Recorder = nullptr;
std::vector<RecordedLogEntry>* g_Entries = nullptr;

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

LogEntryRecorder::LogEntryRecorder()
{
    g_Recorder = this;
    g_Entries = &m_Entries;
    GetEngineCallbacks().logCallbacks.Register(&LogEntryRecorder::OnLogEntry);
}

LogEntryRecorder::~LogEntryRecorder()
{
    GetEngineCallbacks().logCallbacks.Unregister(&LogEntryRecorder::OnLogEntry);
    g_Recorder = nullptr;
    g_Entries = nullptr;
}

void LogEntryRecorder::OnLogEntry(const LogEntry& entry, LogKind kind, bool)
{
    if (g_Entries == nullptr)
        return;
    g_Entries->push_back({Text(entry.message), Text(entry.handlerStackTrace), Text(entry.stackTrace), entry.errorNumber,
                          Text(entry.file), entry.line, entry.mode, entry.instanceID, kind, entry.identifier});
}
