#include "Runtime/Core/Logging/CoreLogSink.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
std::atomic<CoreLogSinkFunction> g_Sink{&WriteCoreLogToStderr};

CoreLogSinkFunction CurrentSink()
{
    return g_Sink.load(std::memory_order_acquire);
}
} // namespace

void WriteCoreLogToStderr(CoreLogChannel channel, uint32_t, const char* text, const char*, int32_t)
{
    std::fputs(text, stderr);
    if (channel == CoreLogChannel::Report)
    {
        size_t length = std::strlen(text);
        if (length == 0 || text[length - 1] != '\n')
            std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

CoreLogSinkFunction SetCoreLogSink(CoreLogSinkFunction sink)
{
    return g_Sink.exchange(sink ? sink : &WriteCoreLogToStderr, std::memory_order_acq_rel);
}

CoreLogSinkFunction GetCoreLogSink()
{
    return CurrentSink();
}

void CoreLogReport(const char* text, uint32_t mode, const char* file, int32_t line)
{
    CurrentSink()(CoreLogChannel::Report, mode, text ? text : "", file ? file : "", line);
}

void CoreLogReportFormatV(uint32_t mode, const char* file, int32_t line, const char* format, va_list args)
{
    char buffer[kCoreLogSinkBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    CoreLogReport(buffer, mode, file, line);
}

void CoreLogReportFormat(uint32_t mode, const char* file, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CoreLogReportFormatV(mode, file, line, format, args);
    va_end(args);
}

void CoreLogConsole(const char* text)
{
    CurrentSink()(CoreLogChannel::Console, 0, text ? text : "", "", 0);
}

void CoreLogConsoleFormat(const char* format, ...)
{
    char buffer[kCoreLogSinkBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    CoreLogConsole(buffer);
}
