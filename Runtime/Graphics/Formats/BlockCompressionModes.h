#pragma once

// The mode tables of the BC6H and BC7 block formats, as the published block-compression format defines
// them: for each mode the widths of the fields a 128-bit block of that mode holds. The software decoders
// of texture formats 24 (BC6H) and 25 (BC7) read blocks with them.

#include <cstdint>

struct BC7ModeInfo
{
    uint8_t subsetCount;
    uint8_t partitionBits;
    uint8_t rotationBits;
    uint8_t indexSelectionBits;
    uint8_t colorBits;
    uint8_t alphaBits;
    uint8_t endpointPBits; // one p-bit per endpoint
    uint8_t sharedPBits;   // one p-bit per subset
    uint8_t indexBits;
    uint8_t secondaryIndexBits;
};

constexpr uint32_t kBC7ModeCount = 8;
// Mode m is marked by m zero bits and a one, from the block's lowest bit.
extern const BC7ModeInfo kBC7Modes[kBC7ModeCount];

struct BC6HModeInfo
{
    uint8_t modeBits;    // 2 or 5
    uint8_t modeValue;   // the block's low modeBits bits
    uint8_t transformed; // endpoints after the first are deltas
    uint8_t partitioned; // two regions with a 5-bit partition
    uint8_t indexBits;
    uint8_t endpointBits;
    uint8_t deltaBits[3]; // red, green, blue
};

constexpr uint32_t kBC6HModeCount = 14;
extern const BC6HModeInfo kBC6HModes[kBC6HModeCount];

// The BC7 mode of a block's first byte, -1 for the reserved zero byte.
int32_t GetBC7Mode(uint8_t firstByte);
// The BC6H mode of a block's first byte, -1 for the four reserved mode values.
int32_t GetBC6HMode(uint8_t firstByte);
