#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstring>

namespace
{
constexpr uint32_t kStoredChannelCount = 8;
constexpr uint32_t kLegacyStoredChannelCount = 6;
constexpr uint32_t kMaxStoredStream = 3;
constexpr uint32_t kMaxStoredFormat = kChannelFormatSInt32;
constexpr uint32_t kMaxStoredDimension = 4;

constexpr const char* kUnknownChannelCount = "Unknown shader channel count";

// One stored channel entry as the type tree names it.
struct StoredChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetSerializedTypeName() { return "ChannelInfo"; }
    static constexpr bool kSerializeHasNoReferences = true;
    static constexpr bool kSerializeMemoryImage = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream", kTypeTreeMetaBasic);
        transfer.Transfer(offset, "offset", kTypeTreeMetaBasic);
        transfer.Transfer(format, "format", kTypeTreeMetaBasic);
        transfer.Transfer(dimension, "dimension", kTypeTreeMetaBasic);
    }
};
static_assert(sizeof(StoredChannelInfo) == sizeof(ChannelInfo), "the stored entry is the channel record");

bool IsAcceptedStoredCount(uint32_t count)
{
    return count == kStoredChannelCount || count == kLegacyStoredChannelCount || count == 0;
}

void ReportRefused(const char* why, uint32_t channel, uint32_t value)
{
    EngineString text = FormatString("Corrupt vertex data: %s %u of channel %u; the record is read without vertices",
                                     why, value, channel);
    LogMessage(text.c_str(), 0, "", 0, kLogModeError);
}
} // namespace

uint32_t ConvertLegacyChannelMask(uint32_t legacyChannels)
{
    uint32_t channels = legacyChannels & 0x1F;
    if (legacyChannels & (1u << 5))
        channels |= 1u << kShaderChannelTangent;
    return channels;
}

void ConvertLegacyChannels(ChannelInfo (&out)[kShaderChannelCount], const ChannelInfo* stored, uint32_t count)
{
    for (uint32_t c = 0; c < count; ++c)
        out[c] = stored[c];
    for (uint32_t c = count; c < kShaderChannelTangent; ++c)
        out[c] = {};
    out[kShaderChannelTangent] = stored[count];
    if (out[kShaderChannelColor].format == kChannelFormatColor)
        out[kShaderChannelColor].dimension = 4;
}

void VertexData::ClearRefused()
{
    FreeVertexDataBuffer(m_Data);
    m_Data = nullptr;
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(static_cast<void*>(m_Streams), 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_Batchable = true;
}

bool VertexData::LayoutFromStoredChannels(const ChannelInfo* stored, uint32_t storedCount)
{
    if (storedCount == kLegacyStoredChannelCount)
    {
        ConvertLegacyChannels(m_Channels, stored, kLegacyStoredChannelCount - 1);
    }
    else if (storedCount == kStoredChannelCount)
    {
        std::memcpy(m_Channels, stored, sizeof(m_Channels));
    }
    else if (storedCount == 0)
    {
        m_CurrentChannels = ConvertLegacyChannelMask(m_CurrentChannels);
        std::memset(m_Channels, 0, sizeof(m_Channels));
    }
    else
    {
        LogMessage(kUnknownChannelCount, 0, "", 0, kLogModeError);
        m_CurrentChannels = 0;
    }

    // Stored offsets are not trusted: the layout rule places every channel again.
    StreamLayout streams = {};
    uint32_t channels = 0;
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0)
            continue;
        if (info.stream > kMaxStoredStream)
        {
            ReportRefused("stream", c, info.stream);
            return false;
        }
        if (info.format > kMaxStoredFormat)
        {
            ReportRefused("format", c, info.format);
            return false;
        }
        if (info.dimension > kMaxStoredDimension)
        {
            ReportRefused("dimension", c, info.dimension);
            return false;
        }
        channels |= 1u << c;
        streams.channelMasks[info.stream] |= 1u << c;
    }
    if (channels == 0)
        return ComputeLayout(m_VertexCount, m_CurrentChannels, ~m_CurrentChannels, DefaultStreamLayout(),
                             DefaultChannelFormats());
    return ComputeLayout(m_VertexCount, channels, ~channels, streams, GetChannelFormats());
}

bool VertexData::AcceptStoredDataSize(uint32_t storedSize)
{
    if (storedSize < m_DataSize)
    {
        EngineString text =
            FormatString("Corrupt vertex data: %u stored bytes for a layout of %u; the record is read without vertices",
                         storedSize, m_DataSize);
        LogMessage(text.c_str(), 0, "", 0, kLogModeError);
        return false;
    }
    m_DataSize = storedSize;
    return true;
}

// A buffer of the stored size for bytes about to be read over it: a record read again with a buffer of
// that size keeps it (only the spare bytes are cleared), else a fresh zero-filled one.
void VertexData::PrepareBufferForStoredBytes(uint32_t previousSize)
{
    if (m_Data != nullptr && previousSize == m_DataSize)
    {
        std::memset(m_Data + m_DataSize, 0, kVertexDataPadding);
        return;
    }
    FreeVertexDataBuffer(m_Data);
    m_Data = AllocateVertexDataBuffer(m_DataSize);
}

template <class Reader>
void VertexData::ReadStored(Reader& reader)
{
    const uint32_t previousSize = m_Data != nullptr ? m_DataSize : 0;
    reader.Transfer(m_CurrentChannels);
    reader.Transfer(m_VertexCount);
    const uint32_t storedCount = reader.ReadArraySize();
    // No list is made for a count that no stored form has; its entries are stepped over when they fit.
    ChannelInfo stored[kStoredChannelCount] = {};
    bool sound = reader.AcceptCount(storedCount, sizeof(ChannelInfo));
    if (sound)
    {
        if (IsAcceptedStoredCount(storedCount))
            reader.ReadBytes(stored, storedCount * uint32_t(sizeof(ChannelInfo)));
        else
            reader.GetCache().Skip(storedCount * uint32_t(sizeof(ChannelInfo)));
        reader.Align();
        sound = LayoutFromStoredChannels(stored, storedCount);
    }

    uint32_t storedSize = 0;
    reader.TypelessData(&storedSize);
    if (!sound || !AcceptStoredDataSize(storedSize))
    {
        reader.ReadTypelessData(storedSize, nullptr);
        ClearRefused();
        return;
    }
    PrepareBufferForStoredBytes(previousSize);
    reader.ReadTypelessData(storedSize, m_Data);
}

void VertexData::ReadStoredConverting(ConvertingReader& reader)
{
    const uint32_t previousSize = m_Data != nullptr ? m_DataSize : 0;
    reader.Transfer(reinterpret_cast<int32_t&>(m_CurrentChannels), "m_CurrentChannels");
    reader.Transfer(m_VertexCount, "m_VertexCount");

    ChannelInfo stored[kStoredChannelCount] = {};
    uint32_t storedCount = 0;
    bool sound = true;
    if (reader.BeginField("m_Channels", convertingnames::kVector, nullptr, true) != kFieldNotFound)
    {
        int32_t count = 0;
        if (reader.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            sound = reader.AcceptStoredCount(count);
            storedCount = sound ? uint32_t(count) : 0;
            if (sound && IsAcceptedStoredCount(storedCount))
            {
                StoredChannelInfo entries[kStoredChannelCount];
                for (uint32_t i = 0; i < storedCount && !reader.HasFailed(); ++i)
                    reader.Transfer(entries[i], convertingnames::kData);
                std::memcpy(stored, entries, sizeof(stored));
            }
            reader.EndArray();
        }
        reader.EndField();
    }
    sound = sound && !reader.HasError() && LayoutFromStoredChannels(stored, storedCount);

    uint32_t storedSize = 0;
    reader.TypelessData(&storedSize, "m_DataSize");
    if (!reader.DidReadLastField())
    {
        if (!sound)
        {
            ClearRefused();
            return;
        }
        // Without stored bytes the record keeps its buffer only while that buffer holds the new layout.
        if (m_Data != nullptr && previousSize < m_DataSize)
            AllocateBuffer();
        return;
    }
    if (!sound || !AcceptStoredDataSize(storedSize))
    {
        ClearRefused();
        return;
    }
    PrepareBufferForStoredBytes(previousSize);
    reader.ReadTypelessData(storedSize, m_Data);
}

template <class TransferFunction>
void VertexData::Serialize(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.Transfer(reinterpret_cast<int32_t&>(m_CurrentChannels), "m_CurrentChannels", kTypeTreeMetaBasic);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kTypeTreeMetaBasic);
        dynamic_array<StoredChannelInfo> channels(kLabelDynamicArray);
        transfer.Transfer(channels, "m_Channels", kTypeTreeMetaBasic);
        uint32_t size = m_DataSize;
        transfer.TypelessData(&size, "m_DataSize", kTypeTreeMetaBasic);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteScalar(m_CurrentChannels);
        transfer.WriteScalar(m_VertexCount);
        transfer.WriteArraySize(kStoredChannelCount);
        transfer.GetCache().WriteBytes(m_Channels, sizeof(m_Channels));
        transfer.Align();
        uint32_t size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TypelessData(&size);
        transfer.WriteTypelessData(size, m_Data);
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        ReadStoredConverting(transfer);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        ReadStored(transfer);
    }
}

void VertexData::SwapByteOrder()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            uint32_t offset = 0;
            for (uint32_t c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const uint32_t componentSize = GetChannelFormatSize(info.format);
                uint8_t* component = vertex + offset;
                if (info.format == kChannelFormatFloat)
                {
                    for (uint32_t i = 0; i < info.dimension; ++i, component += 4)
                    {
                        std::swap(component[0], component[3]);
                        std::swap(component[1], component[2]);
                    }
                }
                else if (info.format == kChannelFormatFloat16)
                {
                    for (uint32_t i = 0; i < info.dimension; ++i, component += 2)
                        std::swap(component[0], component[1]);
                }
                offset += componentSize * info.dimension;
            }
        }
    }
}

template void VertexData::Serialize(TypeTreeBuilder&);
template void VertexData::Serialize(DirectWriter&);
template void VertexData::Serialize(DirectReader&);
template void VertexData::Serialize(SwappingDirectReader&);
// The converting reader's one-piece reads of a record stored in this build's layout.
template void VertexData::Serialize(BoundedDirectReader&);
template void VertexData::Serialize(ConvertingReader&);
template void VertexData::Serialize(ReferenceRemapper&);
