#include "Runtime/Core/Memory/FillWithPattern32.h"

#include <cstring>

void FillWithPattern32(void* destination, uint32_t pattern, uint64_t count)
{
    uint8_t bytes[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16), uint8_t(pattern >> 24)};
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t k = 0;
    for (; k + 4 <= count; k += 4)
        std::memcpy(out + k, bytes, 4);
    for (; k < count; ++k)
        out[k] = bytes[k & 3];
}
