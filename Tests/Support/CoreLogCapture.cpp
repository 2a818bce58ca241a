#include "Tests/Support/CoreLogCapture.h"

#include "Runtime/Core/Registries/EngineCallbacks.h"

#include <atomic>

namespace
{
std::atomic<CoreLogCapture*> g_Active{nullptr};
}

CoreLogCapture::CoreLogCapture()
{
    g_Active.store(this);
    m_Previous = SetCoreLogSink(&CoreLogCapture::Sink);
    GetEngineCallbacks().logCallbacks.Register(&CoreLogCapture::OnLogEntry);
}

CoreLogCapture::~CoreLogCapture()
{
    GetEngineCallbacks().logCallbacks.Unregister(&CoreLogCapture::OnLogEntry);
    SetCoreLogSink(m_Previous);
    g_Active.store(nullptr);
}

void CoreLogCapture::Sink(CoreLogChannel channel, uint32_t mode, const char* text, const char*, int32_t)
{
    CoreLogCapture* self = g_Active.load();
    if (!self)
        return;
    std::lock_guard<std::mutex> lock(self->m_Mutex);
    self->m_Lines.push_back({channel, mode, text});
}

void CoreLogCapture::OnLogEntry(const LogEntry& entry, LogKind, bool)
{
    Sink(CoreLogChannel::Report, entry.mode, entry.message, entry.file, entry.line);
}

std::vector<CapturedLogLine> CoreLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines;
}

size_t CoreLogCapture::Count(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    for (const CapturedLogLine& line : m_Lines)
        count += line.text.find(fragment) != std::string::npos;
    return count;
}

void CoreLogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.clear();
}
