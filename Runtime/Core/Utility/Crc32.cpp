#include "Runtime/Core/Utility/Crc32.h"

#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Core/Text/TextTransforms.h"

#include <cstring>
#include <zlib.h>

uint32_t Crc32Update(uint32_t running, const void* data, uint32_t length)
{
    // zlib keeps the complemented running value; ours is the raw register.
    if (length == 0)
        return running;
    return ~static_cast<uint32_t>(crc32(~running, static_cast<const Bytef*>(data), length));
}

uint32_t Crc32OfCString(const char* text)
{
    if (text == nullptr)
        return 0;
    return Crc32(text, static_cast<uint32_t>(std::strlen(text)));
}

uint32_t Crc32OfManagedString(const ManagedString* text)
{
    if (text == nullptr)
        return 0;
    uint32_t count = ManagedStringLength(text);
    const uint16_t* units = ManagedStringChars(text);
    if (IsUTF16ASCII(units, count))
    {
        uint32_t running = Crc32Begin();
        char chunk[256];
        for (uint32_t done = 0; done < count;)
        {
            uint32_t n = count - done < sizeof(chunk) ? count - done : static_cast<uint32_t>(sizeof(chunk));
            NarrowUTF16(chunk, units + done, n);
            running = Crc32Update(running, chunk, n);
            done += n;
        }
        return Crc32Finish(running);
    }
    EngineString utf8 = ManagedStringToUtf8(text);
    return Crc32(utf8.c_str(), static_cast<uint32_t>(std::strlen(utf8.c_str())));
}
