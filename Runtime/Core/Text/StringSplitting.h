#pragma once

// Cutting a text into the non-empty runs between separator characters. Unlike SplitString of the
// string utilities, these return a fresh vector, know no piece limit and never keep separators.
// Pieces are new strings under "String"; nothing fails and nothing is logged.

#include "Runtime/Core/Text/EngineString.h"

#include <vector>

// The runs of characters between separators, in order; empty runs are dropped, so ",,," gives none.
std::vector<EngineString> SplitStringAt(const char* characters, uint32_t length, char separator);
// SplitStringAt with '/': backslashes stay ordinary characters.
std::vector<EngineString> SplitPath(const char* characters, uint32_t length);
inline std::vector<EngineString> SplitPath(const EngineString& path)
{
    return SplitPath(path.data(), path.size());
}

// True when some '/'-separated component of the path equals the name, ASCII letter case ignored. An
// empty path or name gives false.
bool PathHasComponentIgnoreCase(const EngineString& path, const EngineString& name);
