#pragma once

// Points the GL vertex attributes at a draw's vertex streams: one location per channel of the shader's
// channel mask, in channel order, the same locations the vertex attribute names give a linked program.

#include <cstdint>

class GfxDevice;
class GLWrapper;
struct GfxVertexStream;
struct VertexChannelLayout;

// A channel the layout lacks (dimension 0, or a stream past the count) gets no attribute; one whose
// stream index equals the count reads the device's constant default stream when defaultVertexCount is
// not 0. A stream without GL storage yet binds nothing. Locations from maxVertexAttributes on are
// reported each time ("OpenGL warning: Trying to bind too many vertex attributes (got %i max is
// %i).\n") and left unbound. Every location from 1 not bound here is disabled.
void SetupVertexInput(GfxDevice& device, GLWrapper& api, uint32_t channelMask, const VertexChannelLayout& layout,
                      const GfxVertexStream* streams, int32_t firstVertex, int32_t streamCount,
                      int32_t defaultVertexCount);
