#include "GraphicsCaps.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::ReleaseStrings()
{
    std::string().swap(rendererString);
    std::string().swap(vendorString);
    std::string().swap(driverVersionString);
    std::string().swap(fixedVersionString);
    std::string().swap(driverLibraryString);
}
