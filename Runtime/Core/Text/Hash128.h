#pragma once

// 128-bit hash values and their text forms. A hash is sixteen bytes, also read as four little-endian
// 32-bit words or two 64-bit halves; all zero means absent.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>
#include <cstdint>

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

// Copies min(length, 16) bytes and zeroes the rest; serves any 16-byte value.
void Hash128FromBytes(void* destination16, const void* source, size_t length);
uint32_t FoldHash128(const Hash128& hash);
// 32 lower-case digits in plain byte order, high nibble first.
EngineString FormatHash128(const Hash128& hash);
EngineString FormatHash128(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// Reads up to 16 bytes from pairs of digits; non-digits read as 0, bytes not read stay zero.
Hash128 HexToHash128(const char* characters, size_t length);
// HexToHash128 of the whole text (the download cache names folders with it): byte i from characters 2i
// and 2i + 1 for i below min(16, length / 2).
Hash128 StringToHash128(const EngineString& text);
