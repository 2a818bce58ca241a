#pragma once

// A core log sink that writes every report to stderr. Death tests match what the dying process writes
// there: install it inside the death statement.

#include "Runtime/Core/Logging/CoreLogSink.h"

#include <cstdio>

inline void ReportToStderr(CoreLogChannel, uint32_t, const char* text, const char*, int32_t)
{
    std::fputs(text, stderr);
}
