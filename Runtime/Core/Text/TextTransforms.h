#pragma once

// Small text jobs over engine strings and raw buffers: backslash escapes of line breaks, white-space
// removal, replacing every occurrence of a text, splitting a command-like text into arguments,
// recognising a URL by its scheme and narrowing UTF-16 text. White space here is the bytes 9 to 13
// and 32. Operations that change a string build the new text in a working string and then replace
// the caller's text, which keeps its own label; when memory cannot be had the caller's text is left
// as it was.

#include "Runtime/Core/Text/EngineString.h"

#include <vector>

constexpr bool IsWhiteSpaceByte(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Writes carriage return, line feed and backslash as \r, \n and \\. A text with none is untouched.
void EscapeString(EngineString& text);
// Undoes EscapeString; a backslash before any other character is dropped, a trailing one kept.
void UnescapeString(EngineString& text);
// A new string without white space under "String"; a text without any is a plain copy.
EngineString RemoveWhitespace(const EngineString& text);

namespace detail
{
void ReplaceAllWithLabel(EngineString& text, const char* find, uint32_t findLength, const char* replacement,
                         uint32_t replacementLength, uint32_t start, MemoryLabel workingLabel);
} // namespace detail

// Replaces every occurrence of find at or after start, left to right without overlaps. The working
// string of the rebuild takes kWorkingLabel: "String", or "TempAlloc" for short-lived texts on the
// calling thread. A one-character find and replacement work in place.
template <MemoryLabel kWorkingLabel = kLabelString>
void ReplaceAll(EngineString& text, const EngineString& find, const EngineString& replacement, uint32_t start = 0)
{
    detail::ReplaceAllWithLabel(text, find.data(), find.size(), replacement.data(), replacement.size(), start,
                                kWorkingLabel);
}

// Appends the white-space separated arguments of text to arguments (existing entries stay). Double
// quotes group white space into an argument and are removed from it; an unclosed quote takes the rest.
void SplitArguments(const EngineString& text, std::vector<EngineString>& arguments);

// True when the text starts with ASCII letters followed by "://".
bool HasURLScheme(const EngineString& text);

// True when every unit is below 128 (and for no units).
bool IsUTF16ASCII(const uint16_t* units, uint32_t count);
// Copies the units as bytes, no terminator; false at the first unit of 128 or more (earlier bytes stay).
bool UTF16ToASCII(char* destination, const uint16_t* units, uint32_t count);
// Copies the low byte of every unit, unchecked, no terminator.
void NarrowUTF16(char* destination, const uint16_t* units, uint32_t count);
