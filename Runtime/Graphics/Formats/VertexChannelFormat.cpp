#include "Runtime/Graphics/Formats/VertexChannelFormat.h"

namespace
{
constexpr uint8_t kComponentBytes[kChannelFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
constexpr const char* kNames[kChannelFormatCount] = {"Float",   "Float16", "Color", "UNorm8", "SNorm8",
                                                     "UNorm16", "SNorm16", "UInt8", "SInt8",  "UInt16",
                                                     "SInt16",  "UInt32",  "SInt32"};
} // namespace

uint32_t GetChannelFormatSize(uint32_t format)
{
    return kComponentBytes[format];
}

const char* GetChannelFormatName(uint32_t format)
{
    return kNames[format];
}

const ChannelFormatAndDimension kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};
