#include "Runtime/Core/Text/NumberConversion.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Utility/ByteOrder.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The 32-bit parsers rely on long being 32 bits wide for their limits.
static_assert(sizeof(long) == 4);

namespace
{
// Number forms are cut to one less than this.
constexpr int kNumberBufferSize = 255;

EngineString NumberText(const char* format, ...) __attribute__((format(printf, 1, 2)));

EngineString NumberText(const char* format, ...)
{
    char buffer[kNumberBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0)
        return EngineString();
    return EngineString(buffer, length < kNumberBufferSize ? uint32_t(length) : uint32_t(kNumberBufferSize - 1));
}

uint8_t HexDigitValue(char c)
{
    if (c <= '9')
        return uint8_t(c - '0');
    if (c <= 'Z')
        return uint8_t(c - 'A' + 10);
    return uint8_t(c - 'a' + 10);
}

bool IsNumberText(const char* text, uint32_t length)
{
    bool separator = false;
    bool digit = false;
    for (uint32_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else if (!((c == '+' || c == '-') && i == 0))
            return false;
    }
    return digit;
}
} // namespace

EngineString FormatInt(int32_t value)
{
    return NumberText("%i", value);
}

EngineString FormatUInt(uint32_t value)
{
    return NumberText("%u", value);
}

EngineString FormatInt64(int64_t value)
{
    return NumberText("%lli", static_cast<long long>(value));
}

EngineString FormatUInt64(uint64_t value)
{
    return NumberText("%llu", static_cast<unsigned long long>(value));
}

EngineString FormatDouble(double value)
{
    return NumberText("%f", value);
}

EngineString FormatFloat(float value, const char* format)
{
    if (std::isnan(value))
        return EngineString("NaN");
    if (value < -FLT_MAX)
        return EngineString("-Infinity");
    if (value > FLT_MAX)
        return EngineString("Infinity");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return NumberText(format, double(value));
#pragma GCC diagnostic pop
}

EngineString FormatBytes(int64_t byteCount)
{
    if (byteCount < 0)
        return EngineString("Unknown");
    if (byteCount < 512)
        return FormatTempString("%lld B", static_cast<long long>(byteCount));
    if (byteCount < 524288)
        return FormatTempString("%01.1f KB", double(byteCount) / 1024.0);
    int64_t kilobytes = byteCount >> 10;
    if (kilobytes <= 524287)
        return FormatTempString("%01.1f MB", double(kilobytes) / 1024.0);
    return FormatTempString("%01.2f GB", double(kilobytes >> 10) / 1024.0);
}

void EncodeHex(const uint8_t* bytes, uint32_t count, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < count; ++i)
    {
        output[2 * i] = kDigits[bytes[i] >> 4];
        output[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

EngineString EncodeHexString(const uint8_t* bytes, uint32_t count)
{
    EngineString result;
    if (count == 0 || count > EngineString::npos / 2 || !result.resize(2 * count))
        return result;
    EncodeHex(bytes, count, result.MutableData());
    return result;
}

EngineString Digest20ToHex(const uint8_t digest[20])
{
    return EncodeHexString(digest, 20);
}

EngineString Digest16ToHex(const uint8_t digest[16])
{
    return EncodeHexString(digest, 16);
}

void DecodeHex(const char* text, uint32_t count, uint8_t* output)
{
    for (uint32_t i = 0; i < count; ++i)
        output[i] = uint8_t(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
}

int32_t ParseInt(const char* text)
{
    return int32_t(std::strtol(text, nullptr, 10));
}

uint32_t ParseUInt(const char* text)
{
    return uint32_t(std::strtoul(text, nullptr, 10));
}

int64_t ParseInt64(const char* text)
{
    return int64_t(std::strtoll(text, nullptr, 10));
}

uint64_t ParseUInt64(const char* text)
{
    return uint64_t(std::strtoull(text, nullptr, 10));
}

float ParseFloat(const char* text, uint32_t* charactersUsed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + double(*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += double(*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (charactersUsed != nullptr)
        *charactersUsed = uint32_t(p - text);
    return float(value);
}

bool IsNumberText(const char* text)
{
    return IsNumberText(text, uint32_t(std::strlen(text)));
}

bool IsNumberText(const EngineString& text)
{
    return IsNumberText(text.data(), text.size());
}

uint64_t& SwapEndianBytes64(uint64_t& value)
{
    value = ReverseBytes(value);
    return value;
}
