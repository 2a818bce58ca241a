#include "Runtime/Graphics/Formats/BlockCompressionModes.h"

#include <gtest/gtest.h>

// Every mode's fields fill one 128-bit block exactly; an anchor index of each subset (region) is stored
// with one bit less.
TEST(BlockCompressionModes, EveryBC7ModeFillsOneBlock)
{
    for (uint32_t mode = 0; mode < kBC7ModeCount; ++mode)
    {
        const BC7ModeInfo& m = kBC7Modes[mode];
        const uint32_t endpoints = 2u * m.subsetCount;
        uint32_t bits = mode + 1 + m.partitionBits + m.rotationBits + m.indexSelectionBits;
        bits += endpoints * (3u * m.colorBits + m.alphaBits + m.endpointPBits) + m.subsetCount * m.sharedPBits;
        bits += 16u * m.indexBits - m.subsetCount;
        if (m.secondaryIndexBits != 0)
            bits += 16u * m.secondaryIndexBits - 1;
        EXPECT_EQ(bits, 128u) << "mode " << mode;
        EXPECT_EQ(GetBC7Mode(uint8_t(1u << mode)), int32_t(mode));
        EXPECT_EQ(GetBC7Mode(uint8_t(0xFFu << mode)), int32_t(mode));
    }
    EXPECT_EQ(GetBC7Mode(0), -1);
}

TEST(BlockCompressionModes, EveryBC6HModeFillsOneBlockAndModeValuesAreDistinct)
{
    bool seen[32] = {};
    for (uint32_t mode = 0; mode < kBC6HModeCount; ++mode)
    {
        const BC6HModeInfo& m = kBC6HModes[mode];
        const uint32_t regions = m.partitioned ? 2u : 1u;
        const uint32_t endpointsPerChannel = 2u * regions;
        uint32_t bits = m.modeBits + (m.partitioned ? 5u : 0u) + 16u * m.indexBits - regions;
        for (uint8_t delta : m.deltaBits)
        {
            // Untransformed modes store every endpoint at full width.
            EXPECT_EQ(m.transformed || delta == m.endpointBits, true) << "mode " << mode;
            bits += m.endpointBits + (endpointsPerChannel - 1) * delta;
        }
        EXPECT_EQ(bits, 128u) << "mode " << mode;
        EXPECT_FALSE(seen[m.modeValue]) << "mode " << mode;
        seen[m.modeValue] = true;
        EXPECT_EQ(GetBC6HMode(uint8_t(0xE0u | m.modeValue)), int32_t(mode)) << "mode " << mode;
    }
    for (uint8_t reserved : {0x13, 0x17, 0x1B, 0x1F})
        EXPECT_EQ(GetBC6HMode(reserved), -1) << int(reserved);
}
