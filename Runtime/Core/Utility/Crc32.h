#pragma once

// CRC-32 of the zlib and PNG form (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final
// complement). A finished CRC is Crc32Finish of any number of Crc32Update calls on Crc32Begin.

#include <cstdint>

struct ManagedString;

constexpr uint32_t Crc32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t Crc32Update(uint32_t running, const void* data, uint32_t length);
constexpr uint32_t Crc32Finish(uint32_t running)
{
    return ~running;
}
inline uint32_t Crc32(const void* data, uint32_t length)
{
    return Crc32Finish(Crc32Update(Crc32Begin(), data, length));
}
// 0 for null; else the CRC of the bytes before the terminator.
uint32_t Crc32OfCString(const char* text);
// 0 for null; else the CRC of the string's UTF-8 form.
uint32_t Crc32OfManagedString(const ManagedString* text);
