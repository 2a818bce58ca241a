#include "GraphicsCaps.h"

GraphicsCaps::GraphicsCaps()
{
    InitGraphicsCapsGL(gl);
    supportsRenderTextureFormat[7] = 1;
    supportsRenderTextureFormat[9] = 1;
}

void InitGraphicsCapsGL(GraphicsCapsGLES& caps)
{
    caps = GraphicsCapsGLES{};
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::ReleaseStrings()
{
    std::string().swap(deviceName);
    std::string().swap(deviceVendor);
    std::string().swap(deviceVersionShort);
    std::string().swap(deviceVersion);
    std::string().swap(driverVersion);
}

int32_t GraphicsCaps::GetSupportedFormat(int32_t format, uint32_t usage) const
{
    // Chains are short and end in 0; the step bound guards against a table that loops.
    for (int32_t step = 0; step < kGraphicsFormatCount && format > 0 && format < kGraphicsFormatCount; ++step)
    {
        if ((formatUsage[format] & usage) == usage)
            return format;
        format = GetFallbackFormat(format);
    }
    return 0;
}

bool GraphicsCaps::IsFormatSupported(int32_t format, uint32_t usage) const
{
    return format > 0 && format < kGraphicsFormatCount && (formatUsage[format] & usage) == usage;
}
