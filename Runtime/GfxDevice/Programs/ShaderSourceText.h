#pragma once

// Text routines the GL back end uses while it builds programs: cutting one stage's "#ifdef <stage>"
// blocks out of a combined source, and telling array uniforms from reflected names.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// Every body of a "#ifdef <name>" block of source, in source order; rest (when given) receives source
// without those blocks. Both use source's memory label.
EngineString ExtractIfdefBlock(const EngineString& name, const EngineString& source, EngineString* rest);

// True when arraySize is 2 or more or the name ends in "[0]"; the latter is stored when asked.
bool IsArrayParameterName(const char* name, int32_t length, int32_t arraySize, bool* endsWithIndexZero = nullptr);
