#pragma once

// The vertex channels and their component formats, shared by the CPU vertex data, the vertex formats and
// the device layers that read vertex layouts.

#include <cstdint>

// Shader channels: bit i of a channel mask.
enum ShaderChannel : int32_t
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

// Component formats of a vertex channel. Color and UNorm8 hold the same bytes; Color marks a 32-bit
// vertex colour and the conversions keep the two apart.
enum ChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatUNorm8 = 3,
    kChannelFormatSNorm8 = 4,
    kChannelFormatUNorm16 = 5,
    kChannelFormatSNorm16 = 6,
    kChannelFormatUInt8 = 7,
    kChannelFormatSInt8 = 8,
    kChannelFormatUInt16 = 9,
    kChannelFormatSInt16 = 10,
    kChannelFormatUInt32 = 11,
    kChannelFormatSInt32 = 12,
    kChannelFormatCount = 13,
};

struct ChannelFormatAndDimension
{
    uint8_t format;
    uint8_t dimension;
};
static_assert(sizeof(ChannelFormatAndDimension) == 2, "format byte, dimension byte");

// Bytes of one component and the format's name. Neither checks the range: callers pass 0..12.
uint32_t GetChannelFormatSize(uint32_t format);
const char* GetChannelFormatName(uint32_t format);

// Per shader channel: vertex and normal Float 3, colour Color 4, texture coordinates Float 2, tangent
// Float 4.
extern const ChannelFormatAndDimension kDefaultChannelFormats[kShaderChannelCount];
