#pragma once

// Records what the core reports while a test runs, so tests can assert on the exact messages and mode
// bits: reports through the core log sink (the capture's sink replaces the routing into logging) and
// reports made with LogMessage directly (through the log callbacks). One capture at a time; the
// previous sink is restored on destruction.

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <mutex>
#include <string>
#include <vector>

struct CapturedLogLine
{
    CoreLogChannel channel;
    uint32_t mode;
    std::string text;
};

class CoreLogCapture
{
public:
    CoreLogCapture();
    ~CoreLogCapture();
    CoreLogCapture(const CoreLogCapture&) = delete;
    CoreLogCapture& operator=(const CoreLogCapture&) = delete;

    std::vector<CapturedLogLine> Lines() const;
    // Number of captured lines whose text contains the fragment.
    size_t Count(const std::string& fragment) const;
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    void Clear();

private:
    static void Sink(CoreLogChannel channel, uint32_t mode, const char* text, const char* file, int32_t line);
    static void OnLogEntry(const LogEntry& entry, LogKind kind, bool isMainThread);

    CoreLogSinkFunction m_Previous;
    mutable std::mutex m_Mutex;
    std::vector<CapturedLogLine> m_Lines;
};
