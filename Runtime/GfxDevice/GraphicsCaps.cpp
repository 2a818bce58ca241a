#include "GraphicsCaps.h"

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
