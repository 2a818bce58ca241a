#pragma once

// 128-bit identifiers and hash values. Both are four little-endian 32-bit words in order, so byte 4i+k
// of either holds bits 8k to 8k+7 of word i; all zero means absent.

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

struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint32_t words[4];
        uint64_t halves[2];
    } u = {};

    bool operator==(const Hash128& other) const
    {
        return u.halves[0] == other.u.halves[0] && u.halves[1] == other.u.halves[1];
    }
    bool operator!=(const Hash128& other) const { return !(*this == other); }

    // Sixteen single-byte fields, in memory order.
    static const char* GetSerializedTypeName() { return "Hash128"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(u.bytes[i], kNames[i]);
    }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is 16 bytes");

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

// Copies min(length, 16) bytes and zeroes the rest; serves any 16-byte value.
void Hash128FromBytes(void* destination16, const void* source, size_t length);
uint32_t FoldHash128(const Hash128& hash);
// 32 lower-case digits in plain byte order, high nibble first.
EngineString FormatHash128(const Hash128& hash);
EngineString FormatHash128(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// Reads up to 16 bytes from pairs of digits; non-digits read as 0, bytes not read stay zero.
Hash128 HexToHash128(const char* characters, size_t length);
