#include "Runtime/Core/Text/GUID.h"

#include "Runtime/Core/Text/FormatString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

// Digit value of a byte, or -1.
int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool FillFromUrandom(uint8_t* bytes, size_t count)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t filled = 0;
    int emptyReads = 0;
    while (filled < count && emptyReads < 18)
    {
        ssize_t got = read(fd, bytes + filled, count - filled);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
            emptyReads = 0;
        }
        else
            ++emptyReads;
    }
    close(fd);
    return filled == count;
}

bool FillFromKernel(uint8_t* bytes, size_t count)
{
    size_t filled = 0;
    int emptyReads = 0;
    while (filled < count && emptyReads < 18)
    {
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
            emptyReads = 0;
        }
        else if (got < 0 && errno == ENOSYS)
            return false;
        else
            ++emptyReads;
    }
    return filled == count;
}

// Last resort when the kernel gives no random bytes at all: a mix of time and process identity
// through a private generator, so the process-wide rand sequence is left alone.
void FillFromMix(uint8_t* bytes, size_t count)
{
    timeval now;
    gettimeofday(&now, nullptr);
    uint32_t state = static_cast<uint32_t>(now.tv_usec) ^ static_cast<uint32_t>(now.tv_sec) ^
                     static_cast<uint32_t>(getuid()) ^ (static_cast<uint32_t>(getpid()) << 16);
    timespec fine;
    clock_gettime(CLOCK_MONOTONIC, &fine);
    state ^= static_cast<uint32_t>(fine.tv_nsec) * 2654435761u;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] ^= static_cast<uint8_t>(state >> 23);
    }
}
} // namespace

void GenerateGUID(GUID& guid)
{
    uint8_t bytes[16] = {};
    if (!FillFromKernel(bytes, sizeof(bytes)) && !FillFromUrandom(bytes, sizeof(bytes)))
        FillFromMix(bytes, sizeof(bytes));
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(guid.data, bytes, sizeof(bytes));
}

GUID CreateGUID()
{
    GUID guid;
    GenerateGUID(guid);
    return guid;
}

void FormatGUIDInto(const GUID& guid, char* out32)
{
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            out32[8 * i + k] = kHexDigits[(guid.data[i] >> (4 * k)) & 0xF];
}

EngineString FormatGUID(const GUID& guid)
{
    char text[32];
    FormatGUIDInto(guid, text);
    return EngineString(text, 32);
}

EngineString FormatGUIDDashed(const GUID& guid)
{
    char text[33];
    FormatGUIDInto(guid, text);
    text[32] = '\0';
    return FormatString("%.8s-%.4s-%.4s-%.4s-%.12s", text, text + 8, text + 12, text + 16, text + 20);
}

GUID StringToGUID(const char* characters, size_t length)
{
    GUID result;
    if (length != 32 || characters == nullptr)
        return result;
    GUID parsed;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
        {
            int value = HexValue(static_cast<unsigned char>(characters[8 * i + k]));
            if (value < 0)
                return result;
            parsed.data[i] |= static_cast<uint32_t>(value) << (4 * k);
        }
    return parsed;
}

GUID StringToGUID(const EngineString& text)
{
    return StringToGUID(text.data(), text.size());
}

bool operator<(const GUID& a, const GUID& b)
{
    char ta[32];
    char tb[32];
    FormatGUIDInto(a, ta);
    FormatGUIDInto(b, tb);
    return std::memcmp(ta, tb, 32) < 0;
}
