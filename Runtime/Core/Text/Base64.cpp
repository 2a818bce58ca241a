#include "Runtime/Core/Text/Base64.h"

#include <array>

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kEndOfGroup = 0x40;
constexpr uint8_t kSkip = 0x80;

constexpr std::array<uint8_t, 256> MakeDecoderTable()
{
    std::array<uint8_t, 256> table{};
    for (uint8_t& entry : table)
        entry = kSkip;
    for (uint8_t value = 0; value < 64; ++value)
        table[uint8_t(kAlphabet[value])] = value;
    table[uint8_t('=')] = kEndOfGroup;
    return table;
}
constexpr std::array<uint8_t, 256> kDecoder = MakeDecoderTable();

inline uint8_t Decode(char c)
{
    return kDecoder[uint8_t(c)];
}
} // namespace

void EncodeBase64(const void* bytes, uint32_t count, EngineString& output, uint32_t lineLength,
                  const EngineString& separator)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    uint32_t groups = (count + 2) / 3;
    uint32_t groupsPerLine = lineLength >= 4 && !separator.empty() ? lineLength / 4 : 0;
    uint32_t lines = groupsPerLine != 0 ? (groups + groupsPerLine - 1) / groupsPerLine : 0;
    uint64_t size = uint64_t(groups) * 4 + uint64_t(lines) * separator.size();

    output = EngineString(output.GetLabel());
    if (size == 0 || size >= EngineString::npos || !output.resize(uint32_t(size)))
        return;
    char* out = output.MutableData();
    const char* separatorText = separator.data();
    uint32_t separatorLength = separator.size();

    uint32_t lineGroups = 0;
    uint32_t whole = count / 3;
    for (uint32_t group = 0; group < groups; ++group)
    {
        if (groupsPerLine != 0 && lineGroups == groupsPerLine)
        {
            std::memcpy(out, separatorText, separatorLength);
            out += separatorLength;
            lineGroups = 0;
        }
        ++lineGroups;
        const uint8_t* in = input + 3 * group;
        if (group < whole)
        {
            uint32_t bits = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            out[0] = kAlphabet[bits >> 18];
            out[1] = kAlphabet[(bits >> 12) & 63];
            out[2] = kAlphabet[(bits >> 6) & 63];
            out[3] = kAlphabet[bits & 63];
        }
        else
        {
            bool two = count - 3 * whole == 2;
            uint32_t bits = uint32_t(in[0]) << 16 | (two ? uint32_t(in[1]) << 8 : 0);
            out[0] = kAlphabet[bits >> 18];
            out[1] = kAlphabet[(bits >> 12) & 63];
            out[2] = two ? kAlphabet[(bits >> 6) & 63] : '=';
            out[3] = '=';
        }
        out += 4;
    }
    if (groupsPerLine != 0)
        std::memcpy(out, separatorText, separatorLength);
}

uint32_t DecodeBase64(const char* text, uint32_t length, void* destination, uint32_t capacity)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t written = 0;
    uint32_t position = 0;
    while (written < capacity && position < length)
    {
        // Common case: four alphabet characters in a row and room for their three bytes.
        if (length - position >= 4 && capacity - written >= 3)
        {
            uint8_t a = Decode(text[position]), b = Decode(text[position + 1]);
            uint8_t c = Decode(text[position + 2]), d = Decode(text[position + 3]);
            if (((a | b | c | d) & (kEndOfGroup | kSkip)) == 0)
            {
                uint32_t bits = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | d;
                out[written] = uint8_t(bits >> 16);
                out[written + 1] = uint8_t(bits >> 8);
                out[written + 2] = uint8_t(bits);
                written += 3;
                position += 4;
                continue;
            }
        }

        uint8_t slots[4] = {0, 0, 0, 0};
        uint32_t filled = 0;
        while (filled < 4 && position < length)
        {
            uint8_t value = Decode(text[position++]);
            if (value == kSkip)
                continue;
            if (value == kEndOfGroup)
                break;
            slots[filled++] = value;
        }
        uint32_t room = capacity - written;
        uint32_t bits = uint32_t(slots[0]) << 18 | uint32_t(slots[1]) << 12 | uint32_t(slots[2]) << 6 | slots[3];
        if (filled == 4 && room >= 3)
        {
            out[written] = uint8_t(bits >> 16);
            out[written + 1] = uint8_t(bits >> 8);
            out[written + 2] = uint8_t(bits);
            written += 3;
            continue;
        }
        if (filled < 2)
            continue;
        out[written++] = uint8_t(bits >> 16);
        if (room == 1 || filled == 2)
            break;
        out[written++] = uint8_t(bits >> 8);
        break;
    }
    return written;
}
