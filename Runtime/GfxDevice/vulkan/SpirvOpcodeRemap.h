#pragma once

// The SPIR-V compressor gives frequent opcodes small numbers by exchanging four pairs. The exchange is its
// own inverse, so the encoder and the decoder share it.

#include <cstdint>

uint32_t RemapSpirvOpcode(uint32_t opcode);
