#pragma once

// Two small helpers of the file utilities: a Hash128 read back from its 32-digit text (the download
// cache names folders with it) and memory filled with a repeating 32-bit pattern.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"

#include <cstdint>

// Byte i from characters 2i and 2i + 1 (high nibble first) for i below min(16, length / 2); other
// characters than hexadecimal digits read as 0, bytes not read stay 0.
Hash128 StringToHash128(const EngineString& text);

// Byte k of the count bytes at destination becomes byte k mod 4 of the pattern, lowest first. The
// destination needs no alignment.
void FillWithPattern32(void* destination, uint32_t pattern, uint64_t count);
