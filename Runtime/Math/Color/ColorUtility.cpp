#include "Runtime/Math/Color/ColorUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
std::atomic<ActiveColorSpaceReader> g_ActiveColorSpaceReader{nullptr};

float FitR(float t)
{
    return (0.216422f * t + 1.35651f + 0.000633715f * t * t) / (0.918711f * t - 3.24223f);
}
float FitG1(float t)
{
    return (414.271f * t - 399.809f + 111.543f * t * t) / (164.143f * t + 2779.24f + 84.7356f * t * t);
}
float FitG2(float t)
{
    return (734.616f * t + 1370.38f + 0.689955f * t * t) / (1699.87f * t - 4625.69f);
}
float FitB(float t)
{
    return (348.963f - 523.53f * t + 183.62f * t * t) / (2848.82f - 214.52f * t + 78.8614f * t * t);
}
} // namespace

void SetActiveColorSpaceReader(ActiveColorSpaceReader reader)
{
    g_ActiveColorSpaceReader.store(reader, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    ActiveColorSpaceReader reader = g_ActiveColorSpaceReader.load(std::memory_order_acquire);
    int32_t colorSpace;
    if (reader != nullptr && reader(colorSpace))
        return colorSpace;
    return kUninitializedColorSpace;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

ColorRGBA ColorTemperatureToRGB(float kelvin)
{
    if (kelvin < 1000.0f)
        return ColorRGBA(1.0f, 0.041611645f, Clamp01(FitB(1.0f)), 1.0f);
    if (kelvin > 40000.0f)
        return ColorRGBA(0.32911316f, 0.50275207f, 1.0f, 1.0f);
    float t = kelvin / 1000.0f;
    ColorRGBA color(1.0f, 0.0f, 1.0f, 1.0f);
    if (t < 6.57f)
    {
        color.g = Clamp01(FitG1(t));
    }
    else
    {
        color.r = Clamp01(FitR(t));
        color.g = Clamp01(FitG2(t));
    }
    if (!(t > 6.57f))
        color.b = Clamp01(FitB(t));
    return color;
}

ColorRGBA32 EncodeRGBM(const ColorRGBA& rgb, int range)
{
    float k = 1.0f / float(range);
    float r = rgb.r * k;
    float g = rgb.g * k;
    float b = rgb.b * k;
    float m = std::max(std::max(r, g), std::max(b, 0.02f));
    m = std::ceil(m * 255.0f) / 255.0f;
    return ColorRGBA32(ColorRGBA32::ToByte(r / m), ColorRGBA32::ToByte(g / m), ColorRGBA32::ToByte(b / m),
                       ColorRGBA32::ToByte(m));
}
