#include "Runtime/Graphics/Image/ResizeFilter.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"

#include <cmath>

float ResizeFilterPositiveMitchell(float t, float /*scale*/)
{
    const float x = std::fabs(t);
    float m;
    if (x < 1.0f)
    {
        const float xx = x * x;
        const float inner = 21.0f * x - 36.0f;
        m = (xx * inner + 16.0f) / 18.0f;
    }
    else if (x < 2.0f)
        m = (((36.0f - 7.0f * x) * x - 60.0f) * x + 32.0f) / 18.0f;
    else
        return 0.0f; // also for NaN
    return float((double(m) + 2.0 / 27.0) * 27.0 / 35.0);
}

int32_t ChooseResizeFilter(int32_t sourceSize, int32_t destinationSize, int32_t sourceFormat)
{
    if (destinationSize < sourceSize)
        return IsHDRTextureFormat(sourceFormat) ? kResizeFilterPositiveMitchell : kResizeFilterMitchell;
    return kResizeFilterCubicBSpline;
}
