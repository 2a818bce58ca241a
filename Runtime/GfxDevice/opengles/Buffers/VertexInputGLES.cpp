#include "Runtime/GfxDevice/opengles/Buffers/VertexInputGLES.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Buffers/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLWrapper.h"

namespace
{
constexpr int32_t kChannelNormal = 1;
constexpr int32_t kChannelTangent = 7;

uint32_t GLBufferOf(GfxBuffer* buffer)
{
    if (!buffer)
        return 0;
    const DataBufferGLES* data = GfxBufferGLES::From(buffer)->GetData();
    return data ? data->glBuffer : 0;
}
} // namespace

void SetupVertexInput(GfxDevice& device, GLWrapper& api, uint32_t channelMask, const VertexChannelLayout& layout,
                      const GfxVertexStream* streams, int32_t firstVertex, int32_t streamCount,
                      int32_t defaultVertexCount)
{
    const int32_t maxAttributes = GLCaps().maxVertexAttributes;
    int32_t location = 0;
    uint32_t enabled = 0;
    for (int32_t channel = 0; channel < 8; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const VertexChannelDesc& desc = layout.channels[channel];
        const int32_t stream = desc.stream;
        if (desc.dimension != 0 && stream <= streamCount)
        {
            GfxBuffer* buffer = nullptr;
            uint32_t stride = 0;
            if (stream == streamCount)
            {
                if (defaultVertexCount != 0)
                {
                    const int32_t kind = channel == kChannelNormal || channel == kChannelTangent ? 1 : 0;
                    const GfxDevice::DefaultVertexBuffer constant =
                        device.GetDefaultVertexBuffer(kind, defaultVertexCount);
                    buffer = constant.buffer;
                    stride = uint32_t(constant.stride);
                }
            }
            else if (streams)
            {
                buffer = streams[stream].buffer;
                stride = streams[stream].stride;
            }
            const uint32_t glBuffer = GLBufferOf(buffer);
            if (glBuffer != 0)
            {
                if (location >= maxAttributes)
                    PrintToConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n",
                                   location, maxAttributes);
                else
                {
                    const int64_t offset = int64_t(desc.offset) + int64_t(firstVertex) * int64_t(stride);
                    api.SetVertexAttribute(location, glBuffer, desc.format, desc.dimension, stride, uint32_t(offset));
                    enabled |= 1u << location;
                }
            }
        }
        ++location;
    }
    for (int32_t attribute = 1; attribute < maxAttributes; ++attribute)
        if (!(enabled & (1u << attribute)))
            api.DisableVertexAttribute(attribute);
}
