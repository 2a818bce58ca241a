#pragma once

// The image library's reports: fixed English texts through LogMessage, and the once-only form for
// refusals that would otherwise repeat for every image of a pair of formats.

#include "Runtime/Core/Logging/LogMessage.h"

#include <cstdint>

void LogImageMessage(const char* text, LogMode mode = kLogModeError);
void LogImageError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs the text the first time the key is seen in this process; any thread.
void LogImageErrorOnce(uint64_t key, const char* format, ...) __attribute__((format(printf, 2, 3)));
