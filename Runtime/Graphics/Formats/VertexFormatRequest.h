#pragma once

// Vertex layouts that modules ask for before main: each module keeps a request for the shader channels
// it draws with, registered by its static initialiser into a fixed list, and graphics start-up gives
// every request the shared vertex format of its channels. The channel layout of a mask is built from
// the default channel formats of VertexChannelFormat.h.

#include "Runtime/Graphics/Formats/VertexChannelFormat.h"

#include <cstdint>

class VertexFormat;

struct VertexFormatRequest
{
    uint32_t channelMask;
    // The shared format of the mask; null until graphics start-up resolves the requests.
    VertexFormat* format;
};

constexpr uint32_t kMaxVertexFormatRequests = 20;

// Stores the mask, clears the format and appends the request. The list is fixed: a request beyond it is
// a fatal error that names the request, and the process ends with status -1.
void RegisterVertexFormatRequest(VertexFormatRequest& request, uint32_t shaderChannelMask);
uint32_t GetVertexFormatRequestCount();
VertexFormatRequest& GetVertexFormatRequest(uint32_t index);

// Gives every registered request the format the look-up answers for its mask.
using VertexFormatLookup = VertexFormat* (*)(uint32_t shaderChannelMask);
void ResolveVertexFormatRequests(VertexFormatLookup lookup);

// A request made and registered by a module's static initialiser.
struct StaticVertexFormatRequest
{
    explicit StaticVertexFormatRequest(uint32_t shaderChannelMask)
    {
        RegisterVertexFormatRequest(request, shaderChannelMask);
    }
    StaticVertexFormatRequest(const StaticVertexFormatRequest&) = delete;
    StaticVertexFormatRequest& operator=(const StaticVertexFormatRequest&) = delete;

    VertexFormatRequest request{};
};

// The mesh code's own request: normals only.
extern StaticVertexFormatRequest g_MeshNormalsVertexFormat;
