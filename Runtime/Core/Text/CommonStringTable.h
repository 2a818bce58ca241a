#pragma once

// The names most type trees use, as one constant block of NUL-terminated texts followed by one more NUL.
// Stored type trees refer to these names by byte offset, so the content and order of the block are part
// of the file format and never change.

#include <cstdint>

constexpr uint32_t kCommonStringTableSize = 1058;
constexpr uint32_t kCommonStringCount = 101;

extern const char kCommonStringTable[kCommonStringTableSize];

// The first byte of the table and the byte past its end.
inline const char* CommonStringTableBegin()
{
    return kCommonStringTable;
}
inline const char* CommonStringTableEnd()
{
    return kCommonStringTable + kCommonStringTableSize;
}

inline bool IsInCommonStringTable(const char* text)
{
    return text >= CommonStringTableBegin() && text < CommonStringTableEnd();
}

// The table's own copy of text, or null when text is not one of its names. A text that already points
// into the table is its own answer.
const char* FindCommonString(const char* text);
