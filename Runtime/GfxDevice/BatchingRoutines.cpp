#include "Runtime/GfxDevice/BatchingRoutines.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <atomic>
#include <cstring>

uint32_t GetChannelFormatComponentSize(uint8_t format)
{
    static const uint8_t kSizes[] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < sizeof(kSizes) ? kSizes[format] : 0;
}

uint32_t ExpandColorTexcoordMask(uint32_t mask)
{
    const uint32_t block = mask & kColorTexCoordMask;
    if (block <= 3)
        return mask;
    uint32_t lowest = 4;
    while (!(block & lowest))
        lowest <<= 1;
    uint32_t highest = lowest;
    while ((highest << 1) <= block)
        highest <<= 1;
    for (uint32_t bit = lowest; bit <= highest; bit <<= 1)
        mask |= bit;
    return mask;
}

bool IsVertexLayoutBatchable(const BatchChannelInfo (&channels)[kBatchChannelCount])
{
    for (int channel : {kBatchChannelPosition, kBatchChannelNormal, kBatchChannelTangent})
        if (channels[channel].dimension != 0 && channels[channel].format != 0)
            return false;
    uint8_t texCoordBytes = 0;
    for (int channel = kBatchChannelTexCoord0; channel < kBatchChannelTexCoord0 + 4; ++channel)
        if (channels[channel].dimension != 0)
            texCoordBytes = uint8_t(texCoordBytes + GetChannelFormatComponentSize(channels[channel].format) *
                                                        channels[channel].dimension);
    return texCoordBytes % 4 == 0;
}

namespace
{
std::atomic<bool> s_ReportedIndexOverflow{false};
}

int32_t CopyIndicesRebased(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                           int32_t firstVertex, int32_t outputBase, bool isStrip)
{
    if (count <= 0)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(source) + byteOffset;
    const int32_t delta = outputBase - firstVertex;

    // Checked in 32 bits first, so the packed copy below can never carry between its two halves.
    uint16_t low = 0xFFFF;
    uint16_t high = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        uint16_t index;
        std::memcpy(&index, bytes + size_t(i) * 2, 2);
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    if (int32_t(low) + delta < 0 || int32_t(high) + delta > 65535)
    {
        if (!s_ReportedIndexOverflow.exchange(true))
            LogMessage("Dynamic batching: rebased mesh indices exceed 65535; the mesh is not batched", 0, "", 0,
                       kLogModeError);
        return 0;
    }

    uint16_t* out = destination;
    if (isStrip && outputBase != 0)
    {
        uint16_t first;
        std::memcpy(&first, bytes, 2);
        out[0] = destination[-1];
        out[1] = uint16_t(int32_t(first) + delta);
        out += 2;
    }

    // Two indices per 32-bit word: the delta replicated into both halves.
    const uint32_t magnitude = uint32_t(delta < 0 ? -delta : delta);
    const uint32_t packed = magnitude | (magnitude << 16);
    int32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        uint32_t word;
        std::memcpy(&word, bytes + size_t(i) * 2, 4);
        word = delta < 0 ? word - packed : word + packed;
        std::memcpy(out + i, &word, 4);
    }
    if (i < count)
    {
        uint16_t index;
        std::memcpy(&index, bytes + size_t(i) * 2, 2);
        out[i] = uint16_t(int32_t(index) + delta);
    }
    out += count;

    if (isStrip && (count & 1))
    {
        out[0] = out[-1];
        ++out;
    }
    return int32_t(out - destination);
}

namespace
{
std::atomic<BatchVertexTransformer> s_BatchVertexTransformer{nullptr};
constexpr uint32_t kBatchStreamCount = 4;
} // namespace

void SetBatchVertexTransformer(BatchVertexTransformer transformer)
{
    s_BatchVertexTransformer.store(transformer, std::memory_order_release);
}

int32_t TransformBatchVertices(void* output, const Matrix4x4f& matrix, const BatchVertexSource& source,
                               int32_t firstVertex, int32_t vertexCount, uint32_t channelMask, uint32_t entryFlags,
                               uint32_t defaultColor)
{
    BatchVertexTransformer transformer = s_BatchVertexTransformer.load(std::memory_order_acquire);
    if (transformer == nullptr)
        return 0;

    BatchTransformInput input{};
    input.output = output;
    input.matrix = &matrix;
    input.vertexCount = vertexCount;
    input.positionStride = source.streams[0].stride;
    input.positions = source.data + size_t(firstVertex) * input.positionStride;
    input.normalOffset = (channelMask & (1u << kBatchChannelNormal)) ? source.channels[kBatchChannelNormal].offset : -1;
    input.tangentOffset =
        (channelMask & (1u << kBatchChannelTangent)) ? source.channels[kBatchChannelTangent].offset : -1;

    for (uint32_t channel = kBatchChannelColor; channel <= kBatchChannelTexCoord0 + 3; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const BatchChannelInfo& info = source.channels[channel];
        // A stream index outside the record cannot be located: the entry is not transformed.
        if (info.stream >= kBatchStreamCount)
            return 0;
        if (input.block == nullptr)
        {
            const BatchStreamInfo& stream = source.streams[info.stream];
            input.block = source.data + stream.offset + info.offset + size_t(firstVertex) * stream.stride;
            input.blockStride = stream.stride;
        }
        input.blockSize += GetChannelFormatComponentSize(info.format) * info.dimension;
    }

    input.entryFlags = entryFlags;
    input.defaultColor = defaultColor;
    transformer(input);
    return vertexCount;
}
