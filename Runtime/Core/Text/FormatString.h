#pragma once

// printf-style formatting into engine strings and caller buffers, and the numbered-placeholder
// formatter of user-facing messages. Every log message, error text and generated name is built here.
// Format strings come from code, never from data. All functions are re-entrant: they use stack
// buffers and the thread-safe allocation entry points only.

#include "Runtime/Core/Text/EngineString.h"

#include <cstdarg>

// Longest text the FormatString family produces is one less: longer results are cut.
constexpr uint32_t kFormatStringBufferSize = 10240;

// A new string under "String". An allocation failure gives an empty string.
EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// As FormatString, but the result lives on the calling thread's temporary stack ("TempAlloc"): it is
// for immediate use on the calling thread only.
EngineString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// vsnprintf into the caller's buffer: returns the length the whole text would have, or a negative
// value when formatting fails.
int VFormatBuffer(char* buffer, uint32_t bufferSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int FormatBuffer(char* buffer, uint32_t bufferSize, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Length of the formatted text without writing it; -1 when formatting fails.
int VFormattedLength(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Replaces {0} to {9} in message with the argument texts, which end at the first null pointer (at
// most 10 are read). "{{" and "}}" stand for single braces; a placeholder past the last argument
// stays as written; other brace groups vanish. Without arguments the message is copied unchanged.
// Expansions below 2000 bytes are built on the stack; the result is under "String".
EngineString FormatPlaceholders(const char* message, ...) __attribute__((sentinel));

namespace detail
{
// The shared bodies of the functions above, with the labels of the result and of a long expansion's
// scratch buffer as parameters.
EngineString VFormatStringWithLabel(MemoryLabel label, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
EngineString FormatStringWithLabel(MemoryLabel label, const char* format, ...) __attribute__((format(printf, 2, 3)));
EngineString FormatPlaceholdersWithLabels(MemoryLabel resultLabel, MemoryLabel scratchLabel, const char* message,
                                          const char* const* arguments, uint32_t argumentCount);
} // namespace detail
