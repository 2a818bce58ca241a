#pragma once

// The one report of a request whose size cannot be represented: every allocator, the labelled
// allocation functions and the growing containers and strings log the same text with the same mode
// choice.

#include <cstdint>

// Logs "Overflow in memory allocator." as a severe error, or as a warning when the options carry
// kAllocateOptionCallerHandlesFailure (the caller copes with the null it gets).
void ReportAllocationOverflow(uint32_t options, const char* file = "", int32_t line = 0);
