#pragma once

// SHA-1 digests as text, for names derived from download addresses.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

// The 40 lower-case hexadecimal digits of the SHA-1 digest of the bytes; empty when the digest cannot be
// computed (the failure is logged).
EngineString ComputeSHA1Hex(const char* characters, uint32_t length);
