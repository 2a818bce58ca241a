#include "Runtime/GfxDevice/BatchingRoutines.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Graphics/Formats/VertexChannelFormat.h"

#include <atomic>
#include <cstring>

uint32_t GetChannelFormatComponentSize(uint8_t format)
{
    return format < kChannelFormatCount ? GetChannelFormatSize(format) : 0;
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

uint32_t LoadPair(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// The exact test, for the rare mesh whose quick bound could not clear it.
bool RebasedIndicesFit(const uint8_t* bytes, int32_t count, int32_t delta)
{
    uint16_t low = 0xFFFF;
    uint16_t high = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        uint16_t index;
        std::memcpy(&index, bytes + size_t(i) * 2, 2);
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    return int32_t(low) + delta >= 0 && int32_t(high) + delta <= 65535;
}

// Copies the pairs two indices per 32-bit word, the delta's magnitude replicated into both halves, and
// answers whether every result surely lies in 0..65535. The test is an OR bound folded into the copy: the
// OR of values is at least their maximum. Adding, it bounds the sources: none can pass 65535 while their
// bound plus the delta does not. Subtracting, it bounds the results: a lane that wrapped below 0 holds at
// least 65536 - magnitude, so results whose bound plus the magnitude stays within 65535 never wrapped. A
// lane's wrap only moves the other half by one, and the wrapped lane alone fails the bound.
template <bool Subtract>
bool CopyPairsRebased(uint16_t* out, const uint8_t* bytes, int32_t pairs, uint32_t magnitude)
{
    const uint32_t packed = magnitude | (magnitude << 16);
    uint32_t bound = 0;
#pragma GCC unroll 4
    for (int32_t p = 0; p < pairs; ++p)
    {
        const uint32_t word = LoadPair(bytes + size_t(p) * 4);
        const uint32_t result = Subtract ? word - packed : word + packed;
        bound |= Subtract ? result : word;
        std::memcpy(out + size_t(p) * 2, &result, 4);
    }
    const uint32_t lanes = (bound | (bound >> 16)) & 0xFFFF;
    return lanes + magnitude <= 65535;
}
} // namespace

int32_t CopyIndicesRebased(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                           int32_t firstVertex, int32_t outputBase, bool isStrip)
{
    if (count <= 0)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(source) + byteOffset;
    const int32_t delta = outputBase - firstVertex;
    const uint32_t magnitude = uint32_t(delta < 0 ? -int64_t(delta) : int64_t(delta));

    uint16_t* out = destination;
    if (isStrip && outputBase != 0)
    {
        uint16_t first;
        std::memcpy(&first, bytes, 2);
        out[0] = destination[-1];
        out[1] = uint16_t(int32_t(first) + delta);
        out += 2;
    }

    // Results are written first and counted only once they are known to fit.
    const int32_t pairs = count / 2;
    bool fits = magnitude <= 65535 && (delta < 0 ? CopyPairsRebased<true>(out, bytes, pairs, magnitude)
                                                 : CopyPairsRebased<false>(out, bytes, pairs, magnitude));
    if (count & 1)
    {
        uint16_t index;
        std::memcpy(&index, bytes + size_t(count - 1) * 2, 2);
        const int32_t rebased = int32_t(index) + delta;
        fits = fits && rebased >= 0 && rebased <= 65535;
        out[count - 1] = uint16_t(rebased);
    }
    // Where every result fits no lane wrapped, so the copied values are exact.
    if (!fits && !RebasedIndicesFit(bytes, count, delta))
    {
        if (!s_ReportedIndexOverflow.exchange(true))
            LogMessage("Dynamic batching: rebased mesh indices exceed 65535; the mesh is not batched", 0, "", 0,
                       kLogModeError);
        return 0;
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
