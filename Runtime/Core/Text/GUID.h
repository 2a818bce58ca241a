#pragma once

// 128-bit identifiers: four little-endian 32-bit words in order, so byte 4i+k holds bits 8k to 8k+7 of
// word i; all zero means absent.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>
#include <cstdint>

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const GUID& other) const { return !(*this == other); }
};
static_assert(sizeof(GUID) == 16, "GUID is four 32-bit words");

// Fills all four words with random bits, stamped as a version-4 identifier.
void GenerateGUID(GUID& guid);
GUID CreateGUID();

// 32 lower-case digits, each byte in memory order written low nibble first.
EngineString FormatGUID(const GUID& guid);
void FormatGUIDInto(const GUID& guid, char* out32);
// 8-4-4-4-12 digits of the compact text, separated by '-'.
EngineString FormatGUIDDashed(const GUID& guid);
// The inverse of FormatGUID; zero unless the text is exactly 32 hexadecimal digits.
GUID StringToGUID(const char* characters, size_t length);
GUID StringToGUID(const EngineString& text);
// Orders by the compact texts (ASCII order of the nibbles), not by word values.
bool operator<(const GUID& a, const GUID& b);
