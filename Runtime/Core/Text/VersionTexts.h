#pragma once

// The build's version values. The texts are static and never freed.

#include <cstdint>

// The full version alone: "1.0.0f1".
const char* GetVersionText();
// Major and minor version, "/", source branch: "1.0/main".
const char* GetVersionBranch();
// Full version, a blank and the 12-digit source revision in parentheses: "1.0.0f1 (0123456789ab)".
const char* GetVersionWithRevision();
// The same joined by "_", usable in file and folder names: "1.0.0f1_0123456789ab".
const char* GetVersionRevisionTag();
// Seconds since 1970-01-01 00:00 UTC.
uint64_t GetBuildTime();
// The first six digits of the source revision as a number.
uint32_t GetSourceRevisionNumber();
