#include "Runtime/Core/Text/UnicodeConversion.h"

namespace
{
const uint8_t kTrailingBytes[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
const uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr uint32_t kReplacement = 0xFFFDu;

enum class Decode16
{
    Plain,   // above 0xFFFF gives U+FFFD
    Strict,  // surrogates and above 0x10FFFF are illegal
    Lenient, // those give U+FFFD
};

// Decodes one sequence; returns the code that stops the loop, or OK with the value.
ConversionResult DecodeOne(const uint8_t*& s, const uint8_t* end, uint32_t& value)
{
    int extra = kTrailingBytes[*s];
    if (extra >= end - s)
        return kSourceExhausted;
    if (!IsLegalUTF8Sequence(s, extra + 1))
        return kSourceIllegal;
    uint32_t v = 0;
    for (int i = 0; i <= extra; ++i)
        v = (v << 6) + s[i];
    value = v - kOffsets[extra];
    s += extra + 1;
    return kConversionOK;
}

template <typename Unit, typename Store>
ConversionResult DecodeLoop(const uint8_t** sourceStart, const uint8_t* sourceEnd, Unit** targetStart, Store store)
{
    const uint8_t* s = *sourceStart;
    Unit* t = *targetStart;
    ConversionResult result = kConversionOK;
    while (s < sourceEnd)
    {
        // Runs of ASCII, the common case, skip the table and the legality test.
        if (*s < 0x80)
        {
            uint32_t value = *s;
            if (!store(value, t))
            {
                result = kSourceIllegal;
                break;
            }
            ++s;
            continue;
        }
        const uint8_t* at = s;
        uint32_t value;
        result = DecodeOne(s, sourceEnd, value);
        if (result == kConversionOK && !store(value, t))
        {
            result = kSourceIllegal;
            s = at;
        }
        if (result != kConversionOK)
            break;
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

ConversionResult DecodeTo16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                            Decode16 mode)
{
    return DecodeLoop(sourceStart, sourceEnd, targetStart,
                      [mode](uint32_t v, uint16_t*& t)
                      {
                          bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                          if (mode == Decode16::Strict && (surrogate || v > 0x10FFFF))
                              return false;
                          if (v > 0xFFFF || (mode == Decode16::Lenient && surrogate))
                              v = kReplacement;
                          *t++ = static_cast<uint16_t>(v);
                          return true;
                      });
}

int EncodedLength(uint32_t& v)
{
    if (v < 0x80)
        return 1;
    if (v < 0x800)
        return 2;
    if (v < 0x10000)
        return 3;
    if (v < 0x200000)
        return 4;
    v = kReplacement;
    return 3;
}

// Writes one value; false when it does not fit.
bool EncodeOne(uint32_t v, uint8_t*& t, const uint8_t* end)
{
    int n = EncodedLength(v);
    if (n > end - t)
        return false;
    for (int i = n - 1; i > 0; --i)
    {
        t[i] = static_cast<uint8_t>(0x80 | (v & 0x3F));
        v >>= 6;
    }
    t[0] = static_cast<uint8_t>(v | kFirstByteMark[n]);
    t += n;
    return true;
}

ConversionResult Encode16(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                          const uint8_t* targetEnd, bool strict)
{
    const uint16_t* s = *sourceStart;
    uint8_t* t = *targetStart;
    ConversionResult result = kConversionOK;
    while (s < sourceEnd)
    {
        const uint16_t* at = s;
        uint32_t v = *s++;
        if (v >= 0xD800 && v <= 0xDBFF)
        {
            if (s < sourceEnd && *s >= 0xDC00 && *s <= 0xDFFF)
                v = ((v - 0xD800) << 10) + (*s++ - 0xDC00u) + 0x10000;
            else if (s < sourceEnd && strict)
            {
                result = kSourceIllegal;
                s = at;
                break;
            }
        }
        else if (strict && v >= 0xDC00 && v <= 0xDFFF)
        {
            result = kSourceIllegal;
            s = at;
            break;
        }
        if (!EncodeOne(v, t, targetEnd))
        {
            result = kTargetExhausted;
            s = at;
            break;
        }
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}
} // namespace

namespace
{
// A cut-off last sequence is not an error for the wrappers: the units before it stand.
template <typename Unit>
bool DecodeWhole(ConversionResult (*decode)(const uint8_t**, const uint8_t*, Unit**), const char* text,
                 uint32_t byteCount, Unit* units, uint32_t& unitCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    Unit* t = units;
    if (decode(&s, s + byteCount, &t) == kSourceIllegal)
    {
        unitCount = 0;
        return false;
    }
    unitCount = static_cast<uint32_t>(t - units);
    return true;
}
} // namespace

bool IsLegalUTF8Sequence(const uint8_t* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    const uint8_t* p = source + length;
    uint8_t a;
    switch (length)
    {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        switch (*source)
        {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            break;
        }
        [[fallthrough]];
    default:
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}

ConversionResult DecodeUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart)
{
    return DecodeTo16(sourceStart, sourceEnd, targetStart, Decode16::Plain);
}

ConversionResult DecodeUTF8ToUTF16Checked(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                          int strictness)
{
    return DecodeTo16(sourceStart, sourceEnd, targetStart, strictness == 0 ? Decode16::Strict : Decode16::Lenient);
}

ConversionResult DecodeUTF8To32(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart)
{
    return DecodeLoop(sourceStart, sourceEnd, targetStart,
                      [](uint32_t v, uint32_t*& t)
                      {
                          *t++ = v;
                          return true;
                      });
}

ConversionResult EncodeUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                   const uint8_t* targetEnd)
{
    return Encode16(sourceStart, sourceEnd, targetStart, targetEnd, false);
}

ConversionResult EncodeUTF16ToUTF8Checked(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                          uint8_t** targetStart, const uint8_t* targetEnd, int strictness)
{
    return Encode16(sourceStart, sourceEnd, targetStart, targetEnd, strictness == 0);
}

ConversionResult EncodeUTF32ToUTF8(const uint32_t** sourceStart, const uint32_t* sourceEnd, uint8_t** targetStart,
                                   const uint8_t* targetEnd)
{
    const uint32_t* s = *sourceStart;
    uint8_t* t = *targetStart;
    ConversionResult result = kConversionOK;
    for (; s < sourceEnd; ++s)
        if (!EncodeOne(*s, t, targetEnd))
        {
            result = kTargetExhausted;
            break;
        }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

bool IsValidUTF8(const char* text, uint32_t length)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = s + length;
    while (s < end)
    {
        uint8_t lead = *s;
        int n;
        uint32_t minimum;
        if (lead < 0x80)
            n = 1, minimum = 0;
        else if ((lead & 0xE0) == 0xC0)
            n = 2, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            n = 3, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            n = 4, minimum = 0x10000;
        else
            return false;
        if (n > end - s)
            return false;
        uint32_t v = n == 1 ? lead : lead & (0x7F >> n);
        for (int i = 1; i < n; ++i)
        {
            if ((s[i] & 0xC0) != 0x80)
                return false;
            v = (v << 6) | (s[i] & 0x3F);
        }
        if (v < minimum)
            return false;
        s += n;
    }
    return true;
}

bool ConvertUTF8ToUTF16(const char* text, uint32_t byteCount, uint16_t* units, uint32_t& unitCount)
{
    return DecodeWhole(&DecodeUTF8ToUTF16, text, byteCount, units, unitCount);
}

bool ConvertUTF8ToUTF16(const char* text, uint32_t byteCount, dynamic_array<uint16_t>& units)
{
    if (!units.resize_uninitialized(byteCount))
        return false;
    uint32_t count = 0;
    bool ok = ConvertUTF8ToUTF16(text, byteCount, units.data(), count);
    units.resize_uninitialized(count);
    return ok;
}

bool ConvertUTF8ToUTF16(const EngineString& text, dynamic_array<uint16_t>& units)
{
    return ConvertUTF8ToUTF16(text.data(), text.size(), units);
}

bool ConvertUTF16ToUTF8(const uint16_t* units, uint32_t unitCount, char* bytes, uint32_t& byteCount)
{
    uint8_t* t = reinterpret_cast<uint8_t*>(bytes);
    const uint16_t* s = units;
    EncodeUTF16ToUTF8(&s, units + unitCount, &t, t + 4 * unitCount);
    byteCount = static_cast<uint32_t>(t - reinterpret_cast<uint8_t*>(bytes));
    return true;
}

bool ConvertUTF16ToUTF8(const uint16_t* units, uint32_t unitCount, EngineString& text)
{
    if (!text.resize(4 * unitCount))
        return false;
    uint32_t count = 0;
    char* out = text.MutableData();
    if (out == nullptr)
        return false;
    ConvertUTF16ToUTF8(units, unitCount, out, count);
    text.resize(count);
    return true;
}

bool ConvertUTF16ToUTF8(const dynamic_array<uint16_t>& units, EngineString& text)
{
    return ConvertUTF16ToUTF8(units.data(), units.size(), text);
}

bool ConvertUTF8ToUTF32(const char* text, uint32_t byteCount, uint32_t* units, uint32_t& unitCount)
{
    return DecodeWhole(&DecodeUTF8To32, text, byteCount, units, unitCount);
}

bool ConvertUTF8ToUTF32(const EngineString& text, dynamic_array<uint32_t>& units)
{
    if (!units.resize_uninitialized(text.size()))
        return false;
    uint32_t count = 0;
    bool ok = ConvertUTF8ToUTF32(text.data(), text.size(), units.data(), count);
    units.resize_uninitialized(count);
    return ok;
}

bool ConvertUTF32ToUTF8(const uint32_t* units, uint32_t unitCount, char* bytes, uint32_t& byteCount)
{
    uint8_t* t = reinterpret_cast<uint8_t*>(bytes);
    const uint32_t* s = units;
    EncodeUTF32ToUTF8(&s, units + unitCount, &t, t + 4 * unitCount);
    byteCount = static_cast<uint32_t>(t - reinterpret_cast<uint8_t*>(bytes));
    return true;
}

bool ConvertUTF32ToUTF8(const dynamic_array<uint32_t>& units, EngineString& text)
{
    if (!text.resize(4 * units.size()))
        return false;
    char* out = text.MutableData();
    if (out == nullptr)
        return false;
    uint32_t count = 0;
    ConvertUTF32ToUTF8(units.data(), units.size(), out, count);
    text.resize(count);
    return true;
}
