#include "Runtime/Math/Color/Gradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Gnome sort: stable, and the keys are few. Steps back after each exchange.
template <typename Less, typename Swap>
void ExchangeSort(int count, Less less, Swap swap)
{
    int j = 0;
    while (j + 1 < count)
    {
        if (less(j + 1, j))
        {
            swap(j, j + 1);
            j = j == 0 ? 1 : j - 1;
        }
        else
        {
            ++j;
        }
    }
}

// Where x falls among count stored times, clamped to the first and last: the keys to blend and the
// weight of the right one. Fixed mode takes the first key at or after x alone.
struct KeySpan
{
    int left;
    int right;
    float weight;
};

KeySpan LocateKeys(const uint16_t* times, int count, float x, bool fixed)
{
    x = Clamp(x, float(times[0]), float(times[count - 1]));
    if (fixed)
    {
        int k = 0;
        while (k < count - 1 && !(x <= float(times[k])))
            ++k;
        return {k, k, 0.0f};
    }
    int k = 1;
    while (k < count - 1 && !(x <= float(times[k])))
        ++k;
    float t0 = float(times[k - 1]);
    float t1 = float(times[k]);
    float weight = std::min((x - t0) / std::max(1e-6f, t1 - t0), 1.0f);
    return {k - 1, k, weight};
}

float Blend(float left, float right, const KeySpan& span)
{
    return span.left == span.right ? left : left + (right - left) * span.weight;
}

int UsedKeys(uint8_t count)
{
    return std::min<int>(count, Gradient::kMaxKeys);
}
} // namespace

uint16_t GradientTimeFromFloat(float time)
{
    if (std::isnan(time) || time < 0.0f)
        time = 0.0f;
    else if (time > 1.0f)
        time = 1.0f;
    return uint16_t(uint32_t(time * 65535.0f + 0.5f));
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        keys[i] = i < 2 ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        colorTimes[i] = alphaTimes[i] = 0;
    }
    colorTimes[1] = alphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

void Gradient::SetColorKeys(const GradientColorKey* colorKeys, int count)
{
    int n = std::clamp(count, 0, int(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        keys[i].r = colorKeys[i].color.r;
        keys[i].g = colorKeys[i].color.g;
        keys[i].b = colorKeys[i].color.b;
        colorTimes[i] = GradientTimeFromFloat(colorKeys[i].time);
    }
    m_NumColorKeys = uint8_t(n);
    ExchangeSort(
        n, [this](int a, int b) { return colorTimes[a] < colorTimes[b]; },
        [this](int a, int b) { SwapColorKeys(a, b); });
    if (n < 2)
        ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count)
{
    int n = std::clamp(count, 0, int(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        keys[i].a = alphaKeys[i].alpha;
        alphaTimes[i] = GradientTimeFromFloat(alphaKeys[i].time);
    }
    m_NumAlphaKeys = uint8_t(n);
    ExchangeSort(
        n, [this](int a, int b) { return alphaTimes[a] < alphaTimes[b]; },
        [this](int a, int b) { SwapAlphaKeys(a, b); });
    if (n < 2)
        ValidateAlphaKeys();
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                       int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::SetConstantColor(const ColorRGBA& color)
{
    keys[0] = color;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    colorTimes[0] = 0;
    colorTimes[1] = 65535;
    keys[1].r = keys[0].r;
    keys[1].g = keys[0].g;
    keys[1].b = keys[0].b;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    alphaTimes[0] = 0;
    alphaTimes[1] = 65535;
    keys[1].a = keys[0].a;
}

void Gradient::SwapColorKeys(int i, int j)
{
    std::swap(keys[i].r, keys[j].r);
    std::swap(keys[i].g, keys[j].g);
    std::swap(keys[i].b, keys[j].b);
    std::swap(colorTimes[i], colorTimes[j]);
}

void Gradient::SwapAlphaKeys(int i, int j)
{
    std::swap(keys[i].a, keys[j].a);
    std::swap(alphaTimes[i], alphaTimes[j]);
}

GradientColorKey Gradient::GetColorKey(int index) const
{
    return {keys[index], GradientTimeToFloat(colorTimes[index])};
}

GradientAlphaKey Gradient::GetAlphaKey(int index) const
{
    return {keys[index].a, GradientTimeToFloat(alphaTimes[index])};
}

ColorRGBA Gradient::EvaluateScaled(float x) const
{
    ColorRGBA result(1.0f, 1.0f, 1.0f, 1.0f);
    bool fixed = m_Mode != kGradientModeBlend;

    int colorCount = UsedKeys(m_NumColorKeys);
    if (colorCount >= 2)
    {
        KeySpan span = LocateKeys(colorTimes, colorCount, x, fixed);
        const ColorRGBA& left = keys[span.left];
        const ColorRGBA& right = keys[span.right];
        result.r = Blend(left.r, right.r, span);
        result.g = Blend(left.g, right.g, span);
        result.b = Blend(left.b, right.b, span);
    }
    else if (colorCount == 1)
    {
        // A constant colour.
        result.r = keys[0].r;
        result.g = keys[0].g;
        result.b = keys[0].b;
    }

    int alphaCount = UsedKeys(m_NumAlphaKeys);
    if (alphaCount >= 2)
    {
        KeySpan span = LocateKeys(alphaTimes, alphaCount, x, fixed);
        result.a = Blend(keys[span.left].a, keys[span.right].a, span);
    }
    else if (alphaCount == 1)
    {
        result.a = keys[0].a;
    }
    return result;
}

ColorRGBA Gradient::Evaluate(float time) const
{
    return EvaluateScaled(Clamp(time, 0.0f, 1.0f) * 65535.0f);
}

void Gradient::BuildPacked(PackedGradient& packed) const
{
    float* times = packed.times;
    int count = 0;
    // Colour times are a product and alpha times a quotient, so one stored value can give two nodes one
    // unit in the last place apart.
    for (int i = 0; i < UsedKeys(m_NumColorKeys); ++i)
        times[count++] = colorTimes[i] * (1.0f / 65535.0f);
    for (int i = 0; i < UsedKeys(m_NumAlphaKeys); ++i)
        times[count++] = alphaTimes[i] / 65535.0f;

    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }
    if (m_Mode == kGradientModeFixed)
    {
        for (int i = 0; i < count; ++i)
            times[i] -= 1.0f / 65535.0f;
    }
    ExchangeSort(
        count, [times](int a, int b) { return times[a] < times[b]; },
        [times](int a, int b) { std::swap(times[a], times[b]); });

    if (count < PackedGradient::kMaxNodes)
        times[count++] = 1.0f;
    else
        times[PackedGradient::kMaxNodes - 1] = 1.0f;
    for (int i = count; i < PackedGradient::kMaxNodes; ++i)
        times[i] = 1.0f;

    for (int m = 0; m < PackedGradient::kMaxNodes; ++m)
        packed.colors[m] = ColorRGBA32(EvaluateScaled(times[m] * 65535.0f));
    packed.nodeCount = count;
    for (int m = 1; m < count; m += 4)
    {
        for (int k = m; k < m + 4 && k < PackedGradient::kMaxNodes; ++k)
            packed.inverseIntervals[k] = 1.0f / (times[k] - times[k - 1]);
    }
}
