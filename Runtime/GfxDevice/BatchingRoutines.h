#pragma once

// The small routines every dynamic batcher shares: the channel-mask and layout tests that decide whether
// a mesh may be batched, and the rebasing index copy with triangle-strip stitching. Allocation-free and
// reentrant: they run inside geometry jobs for every batched mesh every frame.

#include "Runtime/GfxDevice/GfxDeviceDescs.h"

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

// A channel of the vertex layout as the device describes it: stream, offset, format, dimension (0: absent).
using BatchChannelInfo = VertexChannelDesc;
static_assert(sizeof(BatchChannelInfo) == 4, "one byte per field");

// Bytes of one component of a channel format (the vertex channel format table); 0 for an unknown format.
uint32_t GetChannelFormatComponentSize(uint8_t format);

// Closes the gaps between the lowest and highest requested colour/texcoord channel so the requested ones
// form one contiguous block in a packed layout.
uint32_t ExpandColorTexcoordMask(uint32_t mask);

// Float position, normal and tangent, and texcoord bytes that are a multiple of 4.
bool IsVertexLayoutBatchable(const BatchChannelInfo (&channels)[kBatchChannelCount]);

// Copies count 16-bit indices from source + byteOffset, each rebased by outputBase - firstVertex,
// stitching strips with degenerate indices. Returns the number of values written; the destination needs
// room for count + 3. An index whose rebased value falls outside 0..65535 refuses the whole mesh: an error
// (logged once) and 0; what the copy wrote there is then not counted.
int32_t CopyIndicesRebased(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                           int32_t firstVertex, int32_t outputBase, bool isStrip);

class Matrix4x4f;

// A mesh's streams and its by-value vertex source are the device's records (GfxDeviceDescs.h), the same
// ones a batch command carries.
using BatchStreamInfo = BatchVertexStreamInfo;

// Entry flags handed on to the vertex transformer.
enum BatchEntryFlags : uint32_t
{
    kBatchWriteDefaultNormal = 1u << 0,
    kBatchWriteDefaultColor = 1u << 1,
    kBatchWriteDefaultTexCoord0 = 1u << 2,
    kBatchWriteDefaultTangent = 1u << 3,
    kBatchNormalsInverseTranspose = 1u << 4,
};

// What one batch entry hands the renderers' vertex transformer: positions with the normal and tangent
// at byte offsets from them (-1 when absent) in the position stride, and one contiguous colour/texcoord
// block (null, size 0, when none is requested).
struct BatchTransformInput
{
    void* output;
    const Matrix4x4f* matrix;
    int32_t vertexCount;
    const uint8_t* positions;
    int32_t normalOffset;
    int32_t tangentOffset;
    uint32_t positionStride;
    const uint8_t* block;
    uint32_t blockStride;
    uint32_t blockSize;
    uint32_t entryFlags;
    uint32_t defaultColor;
};
// The renderers' vertex transformer; this library sits below them, so they install it.
using BatchVertexTransformer = void (*)(const BatchTransformInput& input);
void SetBatchVertexTransformer(BatchVertexTransformer transformer);

// Locates one entry's vertices in the source and hands them to the transformer. Returns the vertex
// count, or 0 (nothing written) while no transformer is installed.
int32_t TransformBatchVertices(void* output, const Matrix4x4f& matrix, const BatchVertexSource& source,
                               int32_t firstVertex, int32_t vertexCount, uint32_t channelMask, uint32_t entryFlags,
                               uint32_t defaultColor);
