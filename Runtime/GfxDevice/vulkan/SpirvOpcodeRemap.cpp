#include "Runtime/GfxDevice/vulkan/SpirvOpcodeRemap.h"

uint32_t RemapSpirvOpcode(uint32_t opcode)
{
    switch (opcode)
    {
    case 10:
        return 133;
    case 133:
        return 10;
    case 11:
        return 129;
    case 129:
        return 11;
    case 14:
        return 32;
    case 32:
        return 14;
    case 15:
        return 127;
    case 127:
        return 15;
    default:
        return opcode;
    }
}
