#include "Runtime/Core/Logging/CoreLogSink.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<CoreLogSinkFunction> g_Sink{&RouteCoreLogToLogging};

CoreLogSinkFunction CurrentSink()
{
    return g_Sink.load(std::memory_order_acquire);
}
} // namespace

void RouteCoreLogToLogging(CoreLogChannel channel, uint32_t mode, const char* text, const char* file, int32_t line)
{
    if (channel == CoreLogChannel::Report)
        LogMessage(text, 0, file, line, mode);
    else
        PrintToConsole("%s", text);
}

CoreLogSinkFunction SetCoreLogSink(CoreLogSinkFunction sink)
{
    return g_Sink.exchange(sink ? sink : &RouteCoreLogToLogging, std::memory_order_acq_rel);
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
