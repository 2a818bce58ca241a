#include "Runtime/Core/Registries/InvalidOperationException.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
std::atomic<InvalidOperationExceptionRaiser> g_Raiser{nullptr};
} // namespace

InvalidOperationExceptionRaiser SetInvalidOperationExceptionRaiser(InvalidOperationExceptionRaiser raiser)
{
    return g_Raiser.exchange(raiser);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    InvalidOperationExceptionRaiser raiser = g_Raiser.load();
    if (raiser != nullptr)
        raiser(message);
    else
        CoreLogReport(message, kLogModeError, __FILE__, __LINE__);
}
