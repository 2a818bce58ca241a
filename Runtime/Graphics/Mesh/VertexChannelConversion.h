#pragma once

// The one route by which vertex channel data change format or component count: channel copies between
// two layouts with the exact single-precision arithmetic of each format pair, and the rebuild of vertex
// data from a list of source vertices.

#include "Runtime/Graphics/Mesh/VertexData.h"

#include <cstdint>

// Copies vertices 0..count-1 of every channel of the set from the source layout to the destination's,
// converting format and dimension. An unsupported pair is logged once per channel and leaves that
// destination channel unwritten.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channels, const StreamInfo* sourceStreams,
                           const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                           const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                           uint8_t* destinationData);

// The same between two records; both must hold at least count vertices.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channels, const VertexData& source, VertexData& destination);

// Replaces the data by count vertices, vertex i a copy of source vertex indices[i]. An index past the
// vertex count is logged and leaves that vertex zero.
void RemapVertexDataChannels(const uint32_t* indices, uint32_t count, VertexData& data);
