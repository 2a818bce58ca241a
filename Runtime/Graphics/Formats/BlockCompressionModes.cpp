#include "Runtime/Graphics/Formats/BlockCompressionModes.h"

const BC7ModeInfo kBC7Modes[kBC7ModeCount] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, // 0
    {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, // 1
    {3, 6, 0, 0, 5, 0, 0, 0, 2, 0}, // 2
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, // 3
    {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, // 4
    {1, 0, 2, 0, 7, 8, 0, 0, 2, 2}, // 5
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, // 6
    {2, 6, 0, 0, 5, 5, 1, 0, 2, 0}, // 7
};

const BC6HModeInfo kBC6HModes[kBC6HModeCount] = {
    {2, 0x00, 1, 1, 3, 10, {5, 5, 5}}, {2, 0x01, 1, 1, 3, 7, {6, 6, 6}},     {5, 0x02, 1, 1, 3, 11, {5, 4, 4}},
    {5, 0x06, 1, 1, 3, 11, {4, 5, 4}}, {5, 0x0A, 1, 1, 3, 11, {4, 4, 5}},    {5, 0x0E, 1, 1, 3, 9, {5, 5, 5}},
    {5, 0x12, 1, 1, 3, 8, {6, 5, 5}},  {5, 0x16, 1, 1, 3, 8, {5, 6, 5}},     {5, 0x1A, 1, 1, 3, 8, {5, 5, 6}},
    {5, 0x1E, 0, 1, 3, 6, {6, 6, 6}},  {5, 0x03, 0, 0, 4, 10, {10, 10, 10}}, {5, 0x07, 1, 0, 4, 11, {9, 9, 9}},
    {5, 0x0B, 1, 0, 4, 12, {8, 8, 8}}, {5, 0x0F, 1, 0, 4, 16, {4, 4, 4}},
};

int32_t GetBC7Mode(uint8_t firstByte)
{
    for (int32_t mode = 0; mode < int32_t(kBC7ModeCount); ++mode)
    {
        if (firstByte & (1u << mode))
            return mode;
    }
    return -1;
}

int32_t GetBC6HMode(uint8_t firstByte)
{
    for (int32_t mode = 0; mode < int32_t(kBC6HModeCount); ++mode)
    {
        const BC6HModeInfo& info = kBC6HModes[mode];
        if ((firstByte & ((1u << info.modeBits) - 1u)) == info.modeValue)
            return mode;
    }
    return -1;
}
