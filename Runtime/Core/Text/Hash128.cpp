#include "Runtime/Core/Text/Hash128.h"

#include "Runtime/Core/Text/HexDigits.h"

#include <cstring>

void Hash128FromBytes(void* destination16, const void* source, size_t length)
{
    size_t n = length < 16 ? length : 16;
    uint8_t* out = static_cast<uint8_t*>(destination16);
    if (n != 0)
        std::memcpy(out, source, n);
    std::memset(out + n, 0, 16 - n);
}

uint32_t FoldHash128(const Hash128& hash)
{
    return hash.u.words[0] ^ hash.u.words[1] ^ hash.u.words[2] ^ hash.u.words[3];
}

EngineString FormatHash128(const Hash128& hash)
{
    EngineString text;
    if (!text.resize(32))
        return text;
    char* out = text.MutableData();
    for (int i = 0; i < 16; ++i)
    {
        out[2 * i] = kLowerHexDigits[hash.u.bytes[i] >> 4];
        out[2 * i + 1] = kLowerHexDigits[hash.u.bytes[i] & 0xF];
    }
    return text;
}

EngineString FormatHash128(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    Hash128 hash;
    hash.u.words[0] = w0;
    hash.u.words[1] = w1;
    hash.u.words[2] = w2;
    hash.u.words[3] = w3;
    return FormatHash128(hash);
}

Hash128 HexToHash128(const char* characters, size_t length)
{
    Hash128 hash;
    if (length > 32)
        length = 32;
    size_t count = length / 2;
    for (size_t i = 0; i < count; ++i)
    {
        hash.u.bytes[i] = static_cast<uint8_t>(16 * HexDigitValueOrZero(characters[2 * i]) +
                                               HexDigitValueOrZero(characters[2 * i + 1]));
    }
    return hash;
}

Hash128 StringToHash128(const EngineString& text)
{
    return HexToHash128(text.data(), text.size());
}
