#include "Runtime/Math/HalfFloat.h"

#include "Runtime/Math/MathUtility.h"

namespace
{
// One entry per float exponent. Base and shifted mantissa hold the half doubled: the extra low bit
// rounds when the sum is halved.
struct HalfTableEntry
{
    uint16_t base;
    uint8_t shift;
};

struct HalfTable
{
    HalfTableEntry entries[256];
};

constexpr HalfTable BuildHalfTable()
{
    HalfTable table{};
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        HalfTableEntry& entry = table.entries[e];
        if (i < -25)
            entry = {0, 24};
        else if (i <= -15)
            entry = {static_cast<uint16_t>(0x400 >> (-15 - i)), static_cast<uint8_t>(-i - 2)};
        else if (i <= 15)
            entry = {static_cast<uint16_t>((i + 15) << 11), 12};
        else if (i <= 127)
            entry = {0xF800, 24};
        else
            entry = {0xF800, 12};
    }
    return table;
}

constinit const HalfTable kHalfTable = BuildHalfTable();
} // namespace

uint16_t FloatToHalf(float value)
{
    const uint32_t bits = FloatAsBits(value);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    const HalfTableEntry entry = kHalfTable.entries[exponent];
    uint32_t h = (mantissa >> entry.shift) | entry.base;
    if (exponent == 255 && mantissa != 0) [[unlikely]]
        h = (h | 0x200) >> 1; // keep the mantissa of a NaN non-zero
    else
        h = (h + 1) >> 1;
    return static_cast<uint16_t>(h | ((bits >> 16) & 0x8000));
}
