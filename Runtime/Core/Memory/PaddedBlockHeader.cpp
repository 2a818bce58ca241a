#include "Runtime/Core/Memory/PaddedBlockHeader.h"

#include <cstring>

static_assert(sizeof(uint32_t) == 4 && sizeof(void*) == 4, "the header layout assumes 32-bit words and addresses");

bool PaddedBlockHeader::RawSize(size_t size, size_t alignment, size_t* rawSize)
{
    // The header word keeps the size shifted left by one.
    if (size > kMaxSize)
        return false;
    size_t total = size + alignment;
    if (total < size || total + 3 < total)
        return false;
    *rawSize = total + 3;
    return true;
}

uint32_t PaddedBlockHeader::PadFor(const void* raw, size_t alignment)
{
    uintptr_t b = reinterpret_cast<uintptr_t>(raw);
    return uint32_t(alignment - 1 - ((b + 3) & (alignment - 1)));
}

void* PaddedBlockHeader::Layout(void* raw, size_t size, size_t alignment)
{
    uint8_t* bytes = static_cast<uint8_t*>(raw);
    uint32_t pad = PadFor(raw, alignment);
    if (pad != 0)
    {
        std::memset(bytes, kPadFill, pad);
        std::memcpy(bytes + pad - 4, &pad, sizeof(pad));
    }
    uint32_t header = (uint32_t(size) << 1) | (pad != 0 ? 1u : 0u);
    std::memcpy(bytes + pad, &header, sizeof(header));
    return bytes + pad + 4;
}

size_t PaddedBlockHeader::GetSize(const void* p)
{
    uint32_t header;
    std::memcpy(&header, static_cast<const uint8_t*>(p) - 4, sizeof(header));
    return header >> 1;
}

uint32_t PaddedBlockHeader::GetPad(const void* p)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    uint32_t header;
    std::memcpy(&header, bytes - 4, sizeof(header));
    if ((header & 1u) == 0)
        return 0;
    uint32_t pad;
    std::memcpy(&pad, bytes - 8, sizeof(pad));
    return pad;
}

void* PaddedBlockHeader::GetRawBuffer(const void* p)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    return const_cast<uint8_t*>(bytes - 4 - GetPad(p));
}
