#pragma once

// Every log entry with all its fields and kind while it lives (the log callbacks' view); one at a time.

#include "Runtime/Core/Logging/LogMessage.h"

#include <string>
#include <vector>

struct RecordedLogEntry
{
    std::string message;
    std::string handlerStackTrace;
    std::string stackTrace;
    int32_t errorNumber;
    std::string file;
    int32_t line;
    LogMode mode;
    int32_t instanceID;
    LogKind kind;
    int32_t identifier;
};

class LogEntryRecorder
{
public:
    LogEntryRecorder();
    ~LogEntryRecorder();
    LogEntryRecorder(const LogEntryRecorder&) = delete;
    LogEntryRecorder& operator=(const LogEntryRecorder&) = delete;
    const std::vector<RecordedLogEntry>& Entries() const { return m_Entries; }

private:
    static void OnLogEntry(const LogEntry& entry, LogKind kind, bool isMainThread);
    std::vector<RecordedLogEntry> m_Entries;
};
