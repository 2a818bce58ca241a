#pragma once

// The earliest reporting path of the core. Code below the logging layer (the heaps, the allocation
// manager, the first locks) reports through here. The default sink routes reports into LogMessage with
// their mode bits and console text into PrintToConsole. Nothing here allocates, and logging copes with
// memory it cannot get: the failure paths that use it may run while memory is exhausted.

#include <cstdarg>
#include <cstdint>

enum class CoreLogChannel : uint8_t
{
    Report,  // an error, warning or log line with its LogMode bits
    Console, // plain console text, printed as given
};

// text is the formatted message, never null; file may be empty. mode is 0 for console text.
using CoreLogSinkFunction = void (*)(CoreLogChannel channel, uint32_t mode, const char* text, const char* file,
                                     int32_t line);

// Largest formatted text; longer messages are cut (a failure path must not allocate).
constexpr int kCoreLogSinkBufferSize = 2048;

void CoreLogReport(const char* text, uint32_t mode, const char* file = "", int32_t line = 0);
void CoreLogReportFormat(uint32_t mode, const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void CoreLogReportFormatV(uint32_t mode, const char* file, int32_t line, const char* format, va_list args);

void CoreLogConsole(const char* text);
void CoreLogConsoleFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink and returns the previous one; null restores the routing into logging.
CoreLogSinkFunction SetCoreLogSink(CoreLogSinkFunction sink);
CoreLogSinkFunction GetCoreLogSink();

// The default sink: a report becomes LogMessage(text, 0, file, line, mode), console text is printed
// as given.
void RouteCoreLogToLogging(CoreLogChannel channel, uint32_t mode, const char* text, const char* file, int32_t line);
