#pragma once

// The body of ReportOutOfMemory, for the memory module and its tests: formats the report into
// heapBuffer (with the overview of the allocators), or into a 512-byte stack buffer without the
// overview when heapBuffer is null, then prints and logs it.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

void WriteOutOfMemoryReport(char* heapBuffer, size_t heapBufferSize, size_t size, size_t alignment, MemoryLabel label,
                            int32_t line, const char* file);
