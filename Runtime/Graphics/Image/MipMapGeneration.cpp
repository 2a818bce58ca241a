#include "Runtime/Graphics/Image/MipMapGeneration.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/BlitterInternal.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Math/HalfFloat.h"

#include <algorithm>
#include <cstring>

namespace
{
enum class ElementKind
{
    Byte,
    Float,
    Half,
};

template <typename T, typename Average>
void AverageElements(uint8_t* out, const uint8_t* other, size_t bytes, Average average)
{
    for (size_t i = 0; i + sizeof(T) <= bytes; i += sizeof(T))
    {
        T a, b;
        std::memcpy(&a, out + i, sizeof(T));
        std::memcpy(&b, other + i, sizeof(T));
        a = average(a, b);
        std::memcpy(out + i, &a, sizeof(T));
    }
}

void AverageSlices(uint8_t* out, const uint8_t* other, size_t bytes, ElementKind kind)
{
    switch (kind)
    {
    case ElementKind::Byte:
        AverageElements<uint8_t>(out, other, bytes, [](uint8_t a, uint8_t b) { return uint8_t((a + b) >> 1); });
        break;
    case ElementKind::Float:
        AverageElements<float>(out, other, bytes, [](float a, float b) { return (a + b) * 0.5f; });
        break;
    case ElementKind::Half:
        AverageElements<uint16_t>(out, other, bytes,
                                  [](uint16_t a, uint16_t b)
                                  { return FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f); });
        break;
    }
}
} // namespace

void CreateMipMapChain(void* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (width == 0 || height == 0)
    {
        LogImageMessage(
            FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str(),
            kLogModeWarning);
        return;
    }
    const int32_t levels = CalculateMipMapCount3D(width, height, depth);
    if (levels <= 1 || data == nullptr)
        return;
    const ElementKind kind = IsHalfTextureFormat(format)    ? ElementKind::Half
                             : IsFloatTextureFormat(format) ? ElementKind::Float
                                                            : ElementKind::Byte;
    const int64_t pixel = TextureFormatBytesPerPixel(format);
    if (depth > 1 && !IsReadableImageFormat(format))
    {
        // The blitter cannot reduce these slices; the lower levels stay as they are.
        LogImageErrorOnce(uint64_t(uint32_t(format)) | uint64_t(1) << 40,
                          "Mipmaps of volume textures in format %d cannot be generated; the lower levels are left "
                          "unchanged",
                          format);
        return;
    }

    blitter_detail::TempBuffer slice;
    int32_t w = width, h = height, d = std::max(depth, 1);
    uint8_t* level = static_cast<uint8_t*>(data);
    for (int32_t i = 1; i < levels; ++i)
    {
        const int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        uint8_t* next = level + int64_t(w) * h * d * pixel;
        const int32_t rowBytes = int32_t(w * pixel), nextRowBytes = int32_t(nw * pixel);
        if (d <= 1)
            BlitImage(ImageSpan(nw, nh, nextRowBytes, format, next), ImageSpan(w, h, rowBytes, format, level),
                      kBlitBilinear);
        else
        {
            if (slice.Get() == nullptr && !slice.Allocate(uint64_t(nw) * nh + 1, uint64_t(pixel)))
                return;
            const int64_t sliceBytes = int64_t(w) * h * pixel;
            const int64_t nextSliceBytes = int64_t(nw) * nh * pixel;
            const ImageSpan temporary(nw, nh, nextRowBytes, format, slice.Get());
            for (int32_t j = 0; j < nd; ++j)
            {
                const ImageSpan out(nw, nh, nextRowBytes, format, next + j * nextSliceBytes);
                BlitImage(out, ImageSpan(w, h, rowBytes, format, level + (2 * j) * sliceBytes), kBlitBilinear);
                BlitImage(temporary, ImageSpan(w, h, rowBytes, format, level + (2 * j + 1) * sliceBytes),
                          kBlitBilinear);
                AverageSlices(out.GetData(), slice.Get(), size_t(nextSliceBytes), kind);
            }
        }
        w = nw;
        h = nh;
        d = nd;
        level = next;
    }
}
