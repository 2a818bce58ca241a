#pragma once

// Marks memory the caller may not touch in the sanitizer build. Pools hand out pieces of large system
// blocks, so without this AddressSanitizer sees the whole block as live and misses use-after-free and
// overruns inside it. Outside the sanitizer build both macros compile to nothing.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELTO_POISON_MEMORY(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define VELTO_UNPOISON_MEMORY(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define VELTO_POISON_MEMORY(address, size) ((void)(address), (void)(size))
#define VELTO_UNPOISON_MEMORY(address, size) ((void)(address), (void)(size))
#endif
