#pragma once

// Records what the core reports through its log sink while a test runs, so tests can assert on the
// exact messages and mode bits. One capture at a time; the previous sink is restored on destruction.

#include "Runtime/Core/Logging/CoreLogSink.h"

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

    CoreLogSinkFunction m_Previous;
    mutable std::mutex m_Mutex;
    std::vector<CapturedLogLine> m_Lines;
};
