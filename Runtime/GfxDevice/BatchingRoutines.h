#pragma once

// The small routines every dynamic batcher shares: the channel-mask and layout tests that decide whether
// a mesh may be batched, and the rebasing index copy with triangle-strip stitching. Allocation-free and
// reentrant: they run inside geometry jobs for every batched mesh every frame.

#include <cstddef>
#include <cstdint>

// Channel mask bits: 0 position, 1 normal, 2 colour, 3..6 texcoord0..3, 7 tangent.
enum BatchChannel
{
    kBatchChannelPosition = 0,
    kBatchChannelNormal = 1,
    kBatchChannelColor = 2,
    kBatchChannelTexCoord0 = 3,
    kBatchChannelTangent = 7,
    kBatchChannelCount = 8
};
constexpr uint32_t kColorTexCoordMask = 0x7c;

struct BatchChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension; // 0: channel absent
};
static_assert(sizeof(BatchChannelInfo) == 4, "one byte per field");

// Bytes of one component of a channel format (0 float, 1 half, 2 and 3 8-bit, then 16- and 32-bit
// integer forms); 0 for an unknown format.
uint32_t GetChannelFormatComponentSize(uint8_t format);

// Closes the gaps between the lowest and highest requested colour/texcoord channel so the requested ones
// form one contiguous block in a packed layout.
uint32_t ExpandColorTexcoordMask(uint32_t mask);

// Float position, normal and tangent, and texcoord bytes that are a multiple of 4.
bool IsVertexLayoutBatchable(const BatchChannelInfo (&channels)[kBatchChannelCount]);

// Copies count 16-bit indices from source + byteOffset, each rebased by outputBase - firstVertex,
// stitching strips with degenerate indices. Returns the number of values written. An index whose rebased
// value falls outside 0..65535 refuses the whole mesh: an error (logged once) and 0, nothing written.
int32_t CopyIndicesRebased(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                           int32_t firstVertex, int32_t outputBase, bool isStrip);
