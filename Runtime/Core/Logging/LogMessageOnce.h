#pragma once

// Reports that would repeat every frame are logged once per object, mode and text until the next
// scene-load clean-up forgets them. The seen set exists between the initialize and cleanup passes of
// the runtime registry; outside them every report is logged. Any thread may report.

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

void LogMessageOnce(const EngineString& message, LogMode mode, int32_t instanceID);
// Forgets every report seen so far; the set itself stays.
void ResetLogMessageOnce();
// Whether the seen set exists (between the registry's passes).
bool IsLogMessageOnceActive();
