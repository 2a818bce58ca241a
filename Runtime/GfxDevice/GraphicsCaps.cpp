#include "GraphicsCaps.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}
