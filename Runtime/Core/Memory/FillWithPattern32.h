#pragma once

// Memory filled with a repeating 32-bit pattern.

#include <cstdint>

// Byte k of the count bytes at destination becomes byte k mod 4 of the pattern, lowest first. The
// destination needs no alignment.
void FillWithPattern32(void* destination, uint32_t pattern, uint64_t count);
