#pragma once

// Prefix and suffix tests, comparisons, lower-casing, concatenation, joining, trimming and splitting
// of texts. Case folding is ASCII only: A to Z become a to z, every other byte compares unchanged.
// Null pointers are not accepted. Results are new strings; each function names its result's label.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>
#include <vector>

constexpr char ToLowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool StartsWith(const char* text, const char* prefix);
bool StartsWith(const EngineString& text, const char* prefix);
bool StartsWithCaseInsensitive(const char* text, const char* prefix);
bool StartsWithCaseInsensitive(const EngineString& text, const char* prefix);
// False when the text is shorter than the suffix; the comparison ends early at a NUL in both.
bool EndsWith(const char* text, uint32_t textLength, const char* suffix, uint32_t suffixLength);
bool EndsWith(const EngineString& text, const char* suffix);
bool EndsWithCaseInsensitive(const char* text, uint32_t textLength, const char* suffix, uint32_t suffixLength);
bool EndsWithCaseInsensitive(const EngineString& text, const char* suffix);

// 0 when equal, else the difference of the first differing (folded) bytes read as unsigned.
int CompareCaseInsensitive(const char* a, const char* b);
int CompareCaseInsensitiveN(const char* a, const char* b, uint32_t count);
int CompareBytes(const char* a, const char* b);

// A lower-cased copy under the source's label.
EngineString ToLower(const EngineString& text);

// A NUL-terminated copy of the text in memory of the label at the alignment, for registries that keep
// names as plain pointers; FreeWithLabel under the same label frees it.
char* CopyTextWithLabel(const char* text, MemoryLabel label, size_t alignment = 1);

// The two texts one after the other, under "String".
EngineString StringConcat(const char* first, const char* second);
EngineString StringConcat(const char* first, const EngineString& second);
EngineString StringConcat(const EngineString& first, const char* second);

// A copy of first (its label), then the separator when both texts are non-empty, then second.
EngineString JoinWithSeparator(const EngineString& first, const EngineString& separator, const EngineString& second);

// The text without leading and trailing characters of the set, under the text's label; a text with
// nothing else gives an empty string under "String", an empty set an unchanged copy.
EngineString TrimString(const EngineString& text, const EngineString& characters);

// Appends the non-empty pieces between separators to pieces (existing entries stay), each under the
// text's label. With a maximum piece count above 0, the last piece is the unsplit rest of the text;
// 0 or below means no limit.
void SplitString(const EngineString& text, char separator, std::vector<EngineString>& pieces, int maxPieces = 0);
// Any character of separators splits; an empty set gives the whole text as one piece.
void SplitString(const EngineString& text, const char* separators, std::vector<EngineString>& pieces,
                 int maxPieces = 0);

// The non-empty runs between separators as a fresh vector of new strings under "String": SplitString
// without a piece limit, for callers that hold raw characters. ",,," gives none.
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
