#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/BatchingRoutines.h"
#include "Runtime/Graphics/Mesh/VertexChannelConversion.h"

#include <cstring>
#include <utility>

namespace
{
// Counts come from files: anything past this many bytes is refused before a 32-bit sum could wrap.
constexpr uint64_t kMaxVertexDataBytes = uint64_t(1) << 31;

ChannelFormatList MakeDefaultChannelFormats()
{
    ChannelFormatList list;
    for (int32_t c = 0; c < kShaderChannelCount; ++c)
        list.channels[c] = kDefaultChannelFormats[c];
    return list;
}

uint8_t ChannelByteSize(uint8_t format, uint8_t dimension)
{
    return uint8_t(GetChannelFormatSize(format) * dimension);
}
} // namespace

const ChannelFormatList& DefaultChannelFormats()
{
    static const ChannelFormatList list = MakeDefaultChannelFormats();
    return list;
}

const StreamLayout& DefaultStreamLayout()
{
    static constexpr StreamLayout layout = {{kAllShaderChannels, 0, 0, 0}};
    return layout;
}

void MakeChannelLayoutKey(ChannelLayoutKey& key, const ChannelInfo (&channels)[kShaderChannelCount])
{
    std::memset(&key, 0, sizeof(key));
    std::memcpy(key.channels, channels, sizeof(key.channels));
}

bool ChannelLayoutKeyLess(const ChannelLayoutKey& a, const ChannelLayoutKey& b)
{
    return std::memcmp(&a, &b, sizeof(ChannelLayoutKey)) < 0;
}

uint8_t* AllocateVertexDataBuffer(uint32_t size)
{
    const size_t bytes = size_t(size) + kVertexDataPadding;
    auto* buffer = static_cast<uint8_t*>(MallocWithLabel(bytes, kVertexDataAlignment, kLabelVertexData));
    if (buffer != nullptr)
        std::memset(buffer, 0, bytes);
    return buffer;
}

uint8_t* ReallocateVertexDataBuffer(uint8_t* buffer, uint32_t newSize, uint32_t oldSize)
{
    const size_t bytes = size_t(newSize) + kVertexDataPadding;
    auto* grown = static_cast<uint8_t*>(ReallocWithLabel(buffer, bytes, kVertexDataAlignment, kLabelVertexData));
    if (grown == nullptr)
    {
        // The allocator leaves the old block valid; the record keeps no pointer to it.
        FreeWithLabel(buffer, kLabelVertexData);
        return nullptr;
    }
    // From the smaller size on: a shrunk buffer must still end in zero spare bytes.
    const uint32_t keep = oldSize < newSize ? oldSize : newSize;
    std::memset(grown + keep, 0, bytes - keep);
    return grown;
}

void FreeVertexDataBuffer(uint8_t* buffer)
{
    FreeWithLabel(buffer, kLabelVertexData);
}

VertexData::VertexData(const VertexData& source, uint32_t channels, const StreamLayout& streams,
                       const ChannelFormatList& formats, MemoryLabel label)
    : m_Label(label)
{
    ComputeLayout(source.m_VertexCount, channels, 0, streams, formats);
    m_Data = AllocateVertexDataBuffer(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    const bool sameLayout = m_DataSize == source.m_DataSize && channels == source.m_CurrentChannels &&
                            std::memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0 &&
                            std::memcmp(m_Streams, source.m_Streams, sizeof(m_Streams)) == 0;
    if (sameLayout)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        ConvertVertexChannels(m_VertexCount, channels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams,
                              m_Channels, m_Data);
}

VertexData::VertexData(const VertexData& source, uint32_t channels, MemoryLabel label) : m_Label(label)
{
    const ChannelFormatList formats = source.GetChannelFormats();
    const StreamLayout streams = source.GetStreamHeads();
    ComputeLayout(source.m_VertexCount, channels, 0, streams, formats);
    m_Data = AllocateVertexDataBuffer(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        ConvertVertexChannels(m_VertexCount, channels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams,
                              m_Channels, m_Data);
}

bool VertexData::ComputeLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                               const StreamLayout& streams, const ChannelFormatList& formats)
{
    m_VertexCount = vertexCount;
    const uint32_t channels = addChannels | (m_CurrentChannels & ~removeChannels);
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    // 64 bits: a count from a file times a stride must not wrap into a small buffer.
    uint64_t position = 0;
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = {};
        const uint32_t mask = channels & streams.channelMasks[s];
        stream.channelMask = mask;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = uint8_t(s);
            info.offset = stream.stride;
            if (addChannels & (1u << c))
            {
                info.format = formats.channels[c].format;
                info.dimension = formats.channels[c].dimension;
            }
            stream.stride = uint8_t(stream.stride + ChannelByteSize(info.format, info.dimension));
        }
        position = (position + 15) & ~uint64_t(15);
        stream.offset = uint32_t(position);
        m_VertexSize += stream.stride;
        position += uint64_t(vertexCount) * stream.stride;
    }
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = {};

    if (position > kMaxVertexDataBytes)
    {
        EngineString text = FormatString("Vertex data too large (%u vertices)", vertexCount);
        LogMessage(text.c_str(), 0, "", 0, kLogModeError);
        // Laid out for no vertices: every stream starts at 0 and nothing needs a buffer.
        m_VertexCount = 0;
        for (StreamInfo& stream : m_Streams)
            stream.offset = 0;
        m_DataSize = 0;
        m_Batchable = IsVertexLayoutBatchable(m_Channels);
        return false;
    }
    m_DataSize = uint32_t(position);
    m_Batchable = IsVertexLayoutBatchable(m_Channels);
    return true;
}

bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const StreamLayout& streams, const ChannelFormatList& formats)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldSize = m_DataSize;

    const bool laidOut = ComputeLayout(vertexCount, addChannels, removeChannels, streams, formats);
    if (m_VertexCount == 0)
    {
        FreeVertexDataBuffer(oldData);
        m_Data = nullptr;
        return laidOut;
    }
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = ReallocateVertexDataBuffer(oldData, m_DataSize, oldSize);
        return m_Data != nullptr;
    }
    m_Data = AllocateVertexDataBuffer(m_DataSize);
    if (oldData != nullptr)
    {
        if (m_Data != nullptr)
            ConvertVertexChannels(oldCount < m_VertexCount ? oldCount : m_VertexCount, oldMask & m_CurrentChannels,
                                  oldStreams, oldChannels, oldData, m_Streams, m_Channels, m_Data);
        FreeVertexDataBuffer(oldData);
    }
    return m_Data != nullptr;
}

void VertexData::Deallocate()
{
    FreeVertexDataBuffer(m_Data);
    m_Data = nullptr;
}

void VertexData::AllocateBuffer()
{
    FreeVertexDataBuffer(m_Data);
    m_Data = AllocateVertexDataBuffer(m_DataSize);
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_Label, other.m_Label);
    std::swap(m_Batchable, other.m_Batchable);
}

void VertexData::AttachSingleChannel(void* data, uint32_t vertexCount, ShaderChannel channel,
                                     ChannelFormatAndDimension format)
{
    const uint8_t size = ChannelByteSize(format.format, format.dimension);
    m_Data = static_cast<uint8_t*>(data);
    m_VertexCount = vertexCount;
    m_Streams[0].stride = size;
    m_VertexSize = size;
    m_DataSize = vertexCount * uint32_t(size);
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Channels[channel].format = format.format;
    m_Channels[channel].dimension = format.dimension;
    m_Batchable = IsVertexLayoutBatchable(m_Channels);
}

void VertexData::ClearChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channels)
{
    for (uint32_t c = 0; c < kShaderChannelCount && (1u << c) <= channels; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = m_Channels[c];
        const uint32_t size = ChannelByteSize(info.format, info.dimension);
        if (size == 0 || m_Data == nullptr)
            continue;
        const uint32_t stride = m_Streams[info.stream].stride;
        const int value = c == kShaderChannelColor ? 0xFF : 0x00;
        uint8_t* bytes = GetChannelData(c) + size_t(firstVertex) * stride;
        for (uint32_t v = 0; v < vertexCount; ++v, bytes += stride)
            std::memset(bytes, value, size);
    }
}

ChannelFormatList VertexData::GetChannelFormats() const
{
    ChannelFormatList list;
    for (int32_t c = 0; c < kShaderChannelCount; ++c)
        list.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return list;
}

StreamLayout VertexData::GetStreamHeads() const
{
    StreamLayout layout;
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

int32_t VertexData::GetActiveStreamCount() const
{
    int32_t count = 0;
    for (const StreamInfo& stream : m_Streams)
        count += stream.channelMask != 0 ? 1 : 0;
    return count;
}

int32_t VertexData::GetStreamIndex(uint32_t channel) const
{
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & (1u << channel))
            return s;
    return -1;
}

uint32_t BuildChannelInfoFromFormats(uint32_t channels, const ChannelFormatList& formats,
                                     ChannelInfo (&out)[kShaderChannelCount])
{
    if (int32_t(channels) <= 0)
        return 0;
    uint32_t stride = 0;
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelFormatAndDimension format = formats.channels[c];
        out[c] = {0, uint8_t(stride), format.format, format.dimension};
        stride += ChannelByteSize(format.format, format.dimension);
    }
    return stride;
}

uint32_t BuildChannelInfoFromMergedFormats(uint32_t channelsA, const ChannelFormatList& formatsA, uint32_t channelsB,
                                           const ChannelFormatList& formatsB, ChannelInfo (&out)[kShaderChannelCount])
{
    ChannelFormatList merged;
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
        merged.channels[c] = (channelsA & (1u << c)) ? formatsA.channels[c] : formatsB.channels[c];
    return BuildChannelInfoFromFormats(channelsA | channelsB, merged, out);
}

uint32_t ComputeChannelOffsets(uint32_t channels, const ChannelFormatList& formats, uint32_t* offsets)
{
    if (int32_t(channels) <= 0)
        return 0;
    uint32_t stride = 0;
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = stride;
        stride += ChannelByteSize(formats.channels[c].format, formats.channels[c].dimension);
    }
    return stride;
}
