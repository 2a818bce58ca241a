#pragma once

// The earliest reporting path of the core. Code below the logging layer (the heaps, the allocation
// manager, the first locks) reports through here; once logging is up it installs a sink that routes
// reports into LogMessage and console text into PrintToConsole. Until then the default sink writes to
// stderr. Nothing here allocates: the failure paths that use it may run while memory is exhausted.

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

// Installs a sink and returns the previous one; null restores the stderr writer.
CoreLogSinkFunction SetCoreLogSink(CoreLogSinkFunction sink);
CoreLogSinkFunction GetCoreLogSink();

// The stderr writer: reports end with a newline, console text is written as given.
void WriteCoreLogToStderr(CoreLogChannel channel, uint32_t mode, const char* text, const char* file, int32_t line);
