#include "Runtime/Graphics/Formats/GraphicsFormat.h"

#include "Runtime/Core/Logging/ConsoleStream.h"

#include <algorithm>
#include <array>

using namespace gfxformat_detail;

namespace
{
bool HasFlag(int32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}

// Block bytes over the number of components: 2 for half formats, 4 for 32-bit float ones.
int32_t BytesPerComponent(const GraphicsFormatDesc& desc)
{
    const int32_t components = desc.colorComponents + desc.alphaComponents;
    return components == 0 ? 0 : desc.blockSize / components;
}

constexpr char kLetters[4] = {'R', 'G', 'B', 'A'};
} // namespace

int32_t GetBlockSize(int32_t format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}
int32_t GetColorComponentCount(int32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
int32_t GetAlphaComponentCount(int32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
int32_t GetComponentCount(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.colorComponents + desc.alphaComponents;
}
int32_t GetTextureFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}
int32_t GetRenderTextureFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}
int32_t GetFallbackFormat(int32_t format)
{
    return GetGraphicsFormatDesc(format).fallback;
}

bool IsCompressedFormat(int32_t format)
{
    return HasFlag(format, C);
}
bool IsPackedFormat(int32_t format)
{
    return HasFlag(format, P);
}
bool IsSRGBFormat(int32_t format)
{
    return HasFlag(format, S);
}
bool IsNormalizedFormat(int32_t format)
{
    return HasFlag(format, N);
}
bool IsUnsignedFormat(int32_t format)
{
    return HasFlag(format, U);
}
bool IsSignedFormat(int32_t format)
{
    return HasFlag(format, Sg);
}
bool IsIntegerFormat(int32_t format)
{
    return HasFlag(format, I);
}
bool IsFloatFormat(int32_t format)
{
    return HasFlag(format, F);
}
bool IsDepthFormat(int32_t format)
{
    return HasFlag(format, D);
}
bool IsStencilFormat(int32_t format)
{
    return HasFlag(format, St);
}

bool IsHalfFormat(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & F) != 0 && BytesPerComponent(desc) == 2;
}

bool IsFloat32Format(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & F) != 0 && BytesPerComponent(desc) == 4;
}

bool IsIEEE754OrIntegerFormat(int32_t format)
{
    const uint32_t flags = GetGraphicsFormatDesc(format).flags;
    return (flags & N) == 0 || (flags & I) != 0;
}

int32_t GetMinimumBlockExtent(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & BM) == 0)
        return 1;
    return std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth});
}

uint64_t gfxformat_detail::ComputeBlockTextureSize(int32_t width, int32_t height, int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & BM) != 0)
    {
        const int32_t extent = GetMinimumBlockExtent(format);
        width = std::max(width, extent);
        height = std::max(height, extent);
    }
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    if (kSizeRules[DescIndex(format)] == kSizePerPixelBits)
    {
        const uint64_t bitsPerPixel = (desc.blockSize * 8u / desc.blockWidth) / desc.blockHeight;
        const uint64_t paddedWidth = std::max<uint64_t>(w, desc.blockWidth);
        const uint64_t paddedHeight = std::max<uint64_t>(h, desc.blockHeight);
        return (paddedWidth * bitsPerPixel * paddedHeight + 7) / 8;
    }
    const uint32_t blocksWide = (static_cast<uint32_t>(width) + desc.blockWidth - 1) / desc.blockWidth;
    const uint32_t blocksHigh = (static_cast<uint32_t>(height) + desc.blockHeight - 1) / desc.blockHeight;
    return static_cast<uint64_t>(blocksWide) * blocksHigh * desc.blockSize;
}

uint64_t ComputeTextureSize3D(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (depth <= 0)
        return 0;
    return static_cast<uint64_t>(depth) * ComputeTextureSize(width, height, format);
}

EngineString GetGraphicsFormatName(int32_t format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        format = 0;
    if (format == 0)
        return EngineString("None");
    if (format == kFormatYUV2 || format == kFormatVideo)
        return EngineString("YUV");
    const GraphicsFormatDesc& desc = kDescriptors[format];
    char text[64];
    size_t length = 0;
    auto append = [&](const char* piece)
    {
        while (*piece != '\0' && length + 1 < sizeof(text))
            text[length++] = *piece++;
    };
    if ((desc.flags & P) != 0)
    {
        append(desc.name);
        if ((desc.flags & St) != 0)
            return EngineString(text, static_cast<uint32_t>(length));
    }
    else
    {
        if (desc.alphaComponents == 1 && desc.colorComponents == 0)
            append("Alpha");
        else
            for (int32_t code : desc.components)
                if (code >= kComponentR && code <= kComponentA)
                    text[length++] = kLetters[code];
        if ((desc.flags & C) != 0)
        {
            append(" Compressed ");
            append(desc.name);
        }
        else
        {
            char bits[8];
            const int32_t components = desc.colorComponents + desc.alphaComponents;
            const int32_t value = components == 0 ? 0 : desc.blockSize * 8 / components;
            int32_t count = 0;
            for (int32_t v = value; count == 0 || v != 0; v /= 10)
                bits[count++] = static_cast<char>('0' + v % 10);
            while (count > 0)
                text[length++] = bits[--count];
        }
    }
    const uint32_t flags = desc.flags;
    const char* suffix = "";
    if ((flags & D) != 0)
        suffix = "";
    else if ((flags & S) != 0)
        suffix = " sRGB";
    else if ((flags & F) != 0 && (flags & U) != 0)
        suffix = " UFloat";
    else if ((flags & F) != 0 && (flags & Sg) != 0)
        suffix = " SFloat";
    else if ((flags & N) != 0 && (flags & U) != 0)
        suffix = " UNorm";
    else if ((flags & N) != 0 && (flags & Sg) != 0)
        suffix = " SNorm";
    else if ((flags & U) != 0 && ((flags & N) == 0 || (flags & I) != 0))
        suffix = " UInt";
    else if ((flags & Sg) != 0 && ((flags & N) == 0 || (flags & I) != 0))
        suffix = " SInt";
    append(suffix);
    return EngineString(text, static_cast<uint32_t>(length));
}

void WarnDecompressingFormat(int32_t format)
{
    const EngineString name = GetGraphicsFormatName(format);
    PrintToConsole("WARNING: %s format is not supported, decompressing texture\n", name.c_str());
}

SampleCountDesc GetSampleCountDesc(int32_t index)
{
    static constexpr SampleCountDesc kDescs[4] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
    if (index < 0 || index > 3)
        return {0, 0};
    return kDescs[index];
}
