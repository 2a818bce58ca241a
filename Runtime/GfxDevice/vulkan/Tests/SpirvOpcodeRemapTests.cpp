#include "Runtime/GfxDevice/vulkan/SpirvOpcodeRemap.h"

#include <gtest/gtest.h>

#include <map>

TEST(SpirvOpcodeRemap, ExchangesFourPairsAndIsItsOwnInverse)
{
    const std::map<uint32_t, uint32_t> pairs = {{10, 133}, {11, 129}, {14, 32}, {15, 127}};
    for (auto [a, b] : pairs)
    {
        EXPECT_EQ(RemapSpirvOpcode(a), b) << a;
        EXPECT_EQ(RemapSpirvOpcode(b), a) << b;
    }
    int exchanged = 0;
    for (uint32_t opcode = 0; opcode < 70000; ++opcode)
    {
        EXPECT_EQ(RemapSpirvOpcode(RemapSpirvOpcode(opcode)), opcode) << opcode;
        exchanged += RemapSpirvOpcode(opcode) != opcode;
    }
    EXPECT_EQ(exchanged, 8);
    for (uint32_t kept : {0u, 12u, 13u, 128u, 0xFFFFFFFFu})
        EXPECT_EQ(RemapSpirvOpcode(kept), kept) << kept;
}
