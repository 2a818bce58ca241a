#pragma once

// The descriptions and small records that callers hand to the device by value: the four render-state
// descriptions (compared as raw bytes by every state cache, so their padding is explicit and zeroed by
// value-initialisation), the vertex layout a declaration is made from, vertex streams and draw ranges, and
// the vertex-source snapshot a dynamic batch reads.

#include <cstdint>
#include <type_traits>

struct GfxBuffer;

struct GfxBlendTargetDesc
{
    uint8_t sourceColor;
    uint8_t destinationColor;
    uint8_t sourceAlpha;
    uint8_t destinationAlpha;
    uint8_t colorOp;
    uint8_t alphaOp;
    uint8_t writeMask;
    uint8_t padding;
};

struct GfxBlendStateDesc
{
    GfxBlendTargetDesc targets[8];
    uint8_t alphaToMask;
    uint8_t separateTargets;
    uint8_t padding[2];
};

struct GfxDepthStateDesc
{
    uint8_t depthWrite;
    uint8_t depthFunc;
};

struct GfxStencilFaceDesc
{
    uint8_t func;
    uint8_t passOp;
    uint8_t failOp;
    uint8_t depthFailOp;
};

struct GfxStencilStateDesc
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    GfxStencilFaceDesc front;
    GfxStencilFaceDesc back;
};

struct GfxRasterStateDesc
{
    int32_t cullMode;
    float depthBias;
    float slopeScaledDepthBias;
};

static_assert(sizeof(GfxBlendStateDesc) == 68, "blend descriptions are 68 bytes");
static_assert(sizeof(GfxDepthStateDesc) == 2, "depth descriptions are 2 bytes");
static_assert(sizeof(GfxStencilStateDesc) == 12, "stencil descriptions are 12 bytes");
static_assert(sizeof(GfxRasterStateDesc) == 12, "raster descriptions are 12 bytes");

// One vertex channel: which stream it lives in, its byte offset there, its format and dimension (0 = absent).
struct VertexChannelDesc
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

// The eight channels a vertex declaration is made from.
struct VertexChannelLayout
{
    VertexChannelDesc channels[8];
};
static_assert(sizeof(VertexChannelLayout) == 32, "a vertex layout is 32 bytes");

// What the device makes from a layout; each back end derives its own.
struct VertexDeclaration
{
    virtual ~VertexDeclaration() = default;
};

struct GfxVertexStream
{
    GfxBuffer* buffer;
    uint32_t stride;
};
static_assert(sizeof(GfxVertexStream) == 8, "a vertex stream is two words");

struct GfxDrawRange
{
    int32_t topology;
    int32_t firstIndexByte;
    int32_t indexCount;
    int32_t baseVertex;
    int32_t firstVertex;
    int32_t vertexCount;
    int32_t instanceCount;
    uint32_t flags;
};
static_assert(sizeof(GfxDrawRange) == 32, "a draw range is eight words");

struct BatchVertexStreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint16_t frequency;
    uint8_t stride;
    uint8_t dividerOp;
};

// A mesh's CPU vertex layout copied by value, so a batch can read it after the caller's frame is gone.
struct BatchVertexSource
{
    VertexChannelDesc channels[8];
    BatchVertexStreamInfo streams[4];
    const uint8_t* data;
    uint32_t dataSize;
    uint32_t vertexCount;
};
static_assert(sizeof(BatchVertexSource) == 92, "the batch vertex source is 92 bytes");
static_assert(std::is_trivially_copyable_v<BatchVertexSource>, "copied whole into commands");
