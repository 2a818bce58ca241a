#include "Runtime/Objects/Internal/FatalError.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <cstdarg>
#include <cstdlib>

void ObjectModelFatalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CoreLogReportFormatV(kLogModeError, "", 0, format, args);
    va_end(args);
    std::abort();
}
