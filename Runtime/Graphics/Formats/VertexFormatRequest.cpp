#include "Runtime/Graphics/Formats/VertexFormatRequest.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"

#include <cstdlib>

namespace
{
// Filled by static initialisers in any order against this file's own: constant-initialised.
constinit VertexFormatRequest* s_Requests[kMaxVertexFormatRequests] = {};
constinit uint32_t s_RequestCount = 0;
} // namespace

void RegisterVertexFormatRequest(VertexFormatRequest& request, uint32_t shaderChannelMask)
{
    request.channelMask = shaderChannelMask;
    request.format = nullptr;
    if (s_RequestCount >= kMaxVertexFormatRequests)
    {
        // Past the list the request would never get its format and its user would draw with none.
        EngineString text = FormatString("RegisterVertexFormatRequest: the list of %u vertex format requests is "
                                         "full; the request for channel mask %u is refused",
                                         kMaxVertexFormatRequests, shaderChannelMask);
        LogMessage(text.c_str(), 0, "", 0, kLogModeFatalError);
        std::exit(-1);
    }
    s_Requests[s_RequestCount++] = &request;
}

uint32_t GetVertexFormatRequestCount()
{
    return s_RequestCount;
}

VertexFormatRequest& GetVertexFormatRequest(uint32_t index)
{
    return *s_Requests[index];
}

void ResolveVertexFormatRequests(VertexFormatLookup lookup)
{
    for (uint32_t i = 0; i < s_RequestCount; ++i)
        s_Requests[i]->format = lookup != nullptr ? lookup(s_Requests[i]->channelMask) : nullptr;
}

StaticVertexFormatRequest g_MeshNormalsVertexFormat(1u << kShaderChannelNormal);
