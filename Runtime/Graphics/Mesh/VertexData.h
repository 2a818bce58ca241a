#pragma once

// The CPU vertex buffer under meshes, sprites and terrain: up to eight channels, each with its own
// component format and count, interleaved in up to four streams inside one buffer. The layout rule is part
// of the stored mesh format, so it must give the same bytes everywhere: streams in order, each starting on
// a 16-byte boundary, channels packed in channel order without gaps, strides not rounded.

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/Graphics/Formats/VertexChannelFormat.h"

#include <cstddef>
#include <cstdint>

class ConvertingReader;

// One channel: stream, offset inside the stream's vertex, format, dimension (0: absent, all bytes 0).
using ChannelInfo = VertexChannelDesc;
static_assert(sizeof(ChannelInfo) == 4, "stream, offset, format, dimension");

// One stream: the channels it holds, where its first vertex starts and its bytes per vertex. The
// frequency and divider words stay 0 for vertex data; the record is the one batches copy.
using StreamInfo = BatchVertexStreamInfo;
static_assert(sizeof(StreamInfo) == 12, "mask, offset, frequency, stride, divider");

constexpr int32_t kMaxVertexStreams = 4;
constexpr uint32_t kAllShaderChannels = 0xFF;
// Spare zero bytes after the meaningful data, so vector loads may read past the last vertex.
constexpr uint32_t kVertexDataPadding = 16;
constexpr size_t kVertexDataAlignment = 32;

// Format and dimension of each of the eight channels.
struct ChannelFormatList
{
    ChannelFormatAndDimension channels[kShaderChannelCount];
};
static_assert(sizeof(ChannelFormatList) == 16, "format and dimension byte per channel");

// The channel mask of each stream.
struct StreamLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};
static_assert(sizeof(StreamLayout) == 16, "four channel masks");

// The 32 bytes of a channel table, the key of the shared vertex formats.
struct ChannelLayoutKey
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(ChannelLayoutKey) == 32, "eight channel records");

// Position Float x 3, normal Float x 3, colour Color x 4, texture coordinates Float x 2, tangent Float x 4.
const ChannelFormatList& DefaultChannelFormats();
// Every channel in stream 0.
const StreamLayout& DefaultStreamLayout();

void MakeChannelLayoutKey(ChannelLayoutKey& key, const ChannelInfo (&channels)[kShaderChannelCount]);
// Byte-wise: less when the first differing byte is smaller.
bool ChannelLayoutKeyLess(const ChannelLayoutKey& a, const ChannelLayoutKey& b);

// Buffers of size + 16 zero-filled bytes, 32-byte aligned, under the "VertexData" label. A failed
// allocation gives null.
uint8_t* AllocateVertexDataBuffer(uint32_t size);
// Keeps the bytes up to the smaller size and zero-fills from the old size to the end.
uint8_t* ReallocateVertexDataBuffer(uint8_t* buffer, uint32_t newSize, uint32_t oldSize);
void FreeVertexDataBuffer(uint8_t* buffer);

class VertexData
{
public:
    VertexData() = default;
    // A new layout of the source's vertex count holding the given channels, filled from the source.
    VertexData(const VertexData& source, uint32_t channels, const StreamLayout& streams,
               const ChannelFormatList& formats, MemoryLabel label);
    // The source's formats and stream assignment restricted to the channels.
    VertexData(const VertexData& source, uint32_t channels, MemoryLabel label);
    // The holder frees the buffer with Deallocate; records that view caller memory never free it.
    ~VertexData() = default;
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Lays out the channels and streams for the count; the buffer is not touched. Above 2^31 bytes
    // nothing is laid out (count 0) and false is returned with an error.
    bool ComputeLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamLayout& streams,
                       const ChannelFormatList& formats);
    // The layout and a buffer that fits it, keeping (and converting) the data of the kept channels.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamLayout& streams,
                const ChannelFormatList& formats);
    void Deallocate();
    void Swap(VertexData& other);

    // Turns a fresh record into a view of caller memory holding one channel, for one channel copy.
    void AttachSingleChannel(void* data, uint32_t vertexCount, ShaderChannel channel, ChannelFormatAndDimension format);
    // 0xFF bytes for the colour channel, zero for every other.
    void ClearChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channels);

    ChannelFormatList GetChannelFormats() const;
    StreamLayout GetStreamHeads() const;
    int32_t GetActiveStreamCount() const;
    // The first stream whose mask holds the channel, or -1.
    int32_t GetStreamIndex(uint32_t channel) const;

    const ChannelInfo (&GetChannels() const)[kShaderChannelCount] { return m_Channels; }
    const ChannelInfo& GetChannel(uint32_t channel) const { return m_Channels[channel]; }
    const StreamInfo (&GetStreams() const)[kMaxVertexStreams] { return m_Streams; }
    const StreamInfo& GetStream(uint32_t stream) const { return m_Streams[stream]; }
    bool HasChannel(uint32_t channel) const { return m_Channels[channel].dimension != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    bool IsBatchable() const { return m_Batchable; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    void SetMemoryLabel(MemoryLabel label) { m_Label = label; }

    // Address of the channel's components of vertex 0 and the step between vertices.
    uint8_t* GetChannelData(uint32_t channel)
    {
        const ChannelInfo& info = m_Channels[channel];
        return m_Data + m_Streams[info.stream].offset + info.offset;
    }
    const uint8_t* GetChannelData(uint32_t channel) const
    {
        const ChannelInfo& info = m_Channels[channel];
        return m_Data + m_Streams[info.stream].offset + info.offset;
    }
    uint32_t GetChannelStride(uint32_t channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    // For readers that lay out with ComputeLayout and then fill a fresh buffer: replaces the buffer
    // (freeing the old one) with a zero-filled one of the current size.
    void AllocateBuffer();

    // The stored form: the channel table and the raw bytes; readers rebuild the streams with the layout
    // rule. Defined for every visitor in VertexDataSerialization.cpp.
    static const char* GetSerializedTypeName() { return "VertexData"; }
    static constexpr bool kSerializeHasNoReferences = true;
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    // Reverses the bytes of every Float and Float16 component, for data read from the other byte order.
    void SwapByteOrder();

private:
    template <class Reader>
    void ReadStored(Reader& reader);
    void ReadStoredConverting(ConvertingReader& reader);
    // Lays out from a stored channel table (count 8, 6 or 0; any other count keeps the present table);
    // false when the table holds values outside the data model.
    bool LayoutFromStoredChannels(const ChannelInfo* stored, uint32_t storedCount);
    // Takes the stored byte count in place of the computed size; false when it is short of the layout.
    bool AcceptStoredDataSize(uint32_t storedSize);
    void PrepareBufferForStoredBytes(uint32_t previousSize);
    // A refused record: no channels, no vertices, no buffer.
    void ClearRefused();

    ChannelInfo m_Channels[kShaderChannelCount] = {};
    StreamInfo m_Streams[kMaxVertexStreams] = {};
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    bool m_Batchable = true;
    MemoryLabel m_Label = kLabelVertexData;
};

inline void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

// Six-channel sets of the oldest stored form: bits 0 to 4 kept, the tangent's bit 5 moved to bit 7.
uint32_t ConvertLegacyChannelMask(uint32_t legacyChannels);
// Copies count entries, clears the entries from count to 6, takes entry 7 from stored entry count, and
// gives a Color colour channel dimension 4.
void ConvertLegacyChannels(ChannelInfo (&out)[kShaderChannelCount], const ChannelInfo* stored, uint32_t count);

// Single-stream channel tables for callers that pack their own vertices: each channel of the set in
// increasing order at the running byte sum in stream 0. Entries outside the set are not written. Each
// returns the stride (0 for an empty set).
uint32_t BuildChannelInfoFromFormats(uint32_t channels, const ChannelFormatList& formats,
                                     ChannelInfo (&out)[kShaderChannelCount]);
// The union of both sets, each channel taking its format from list A when it is in A.
uint32_t BuildChannelInfoFromMergedFormats(uint32_t channelsA, const ChannelFormatList& formatsA, uint32_t channelsB,
                                           const ChannelFormatList& formatsB, ChannelInfo (&out)[kShaderChannelCount]);
// Only the offsets, or only the stride with a null array.
uint32_t ComputeChannelOffsets(uint32_t channels, const ChannelFormatList& formats, uint32_t* offsets);
