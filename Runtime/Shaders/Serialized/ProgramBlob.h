#pragma once

// Program blob entries that carry their own description: little-endian 32-bit words starting with the
// magic and the GPU program type, then four reserved words, the keyword names, the program code, the
// channel bindings, the constant buffers with their parameters and the resource bindings. Every value
// comes from asset data: each read is checked against the end, and counts against the bytes left.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Shaders/Serialized/SerializedSubProgram.h"

#include <cstdint>

constexpr uint32_t kProgramBlobMagic = 0x0C044F32u;
constexpr uint32_t kProgramBlobReservedWords = 4;

// Kinds of resource record.
enum ProgramBlobResourceKind : uint32_t
{
    kBlobResourceTexture = 0,
    kBlobResourceBuffer = 1,
    kBlobResourceConstantBuffer = 2,
    kBlobResourceUAV = 3,
    kBlobResourceSampler = 4,
};

// One little-endian word; false (cursor unchanged) when fewer than 4 bytes remain.
bool ReadBlobWord(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
// A count word, the bytes and their padding to 4; false (cursor unchanged) when the count or the padded
// text does not fit.
bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, EngineString& text);

// The program type word when the data holds at least 8 bytes and starts with the magic, else 0.
uint32_t CheckProgramBlobHeader(const uint8_t* begin, const uint8_t* end);

// A new description (label "Shader", freed by the caller with VELTO_DELETE), built through the
// sub-program's add operations: tier 3, no blob index, the code bytes, channels bound without
// validation. Null, with nothing logged, when the magic is missing or any field runs past the end.
SerializedSubProgram* ReadProgramBlobDescription(const uint8_t* begin, const uint8_t* end);
