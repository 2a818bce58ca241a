#include "Runtime/Graphics/Image/Image.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/Blitter.h"
#include "Runtime/Graphics/Image/ImageLog.h"
#include "Runtime/Graphics/Image/ImageResizeLibrary.h"
#include "Runtime/Graphics/Image/ResizeFilter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

// The measure by which Reformat decides whether a block is large enough.
int64_t ImageMeasure(int32_t rowBytes, int32_t height, int32_t format)
{
    return int64_t(rowBytes) * height + TextureFormatBytesPerPixel(format);
}
} // namespace

Image::Image(int32_t width, int32_t height, int32_t format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    Allocate();
}

Image::Image(int32_t width, int32_t height, int32_t rowBytes, int32_t format, const void* data)
    : Image(width, height, format)
{
    if (data != nullptr && m_Data != nullptr)
        BlitImage(*this, ImageSpan(width, height, rowBytes, format, const_cast<void*>(data)), kBlitCopy);
}

Image::~Image()
{
    Release();
}

Image::Image(Image&& other) noexcept : ImageSpan(other)
{
    other.m_Data = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        Release();
        static_cast<ImageSpan&>(*this) = other;
        other.m_Data = nullptr;
    }
    return *this;
}

void Image::Allocate()
{
    const int64_t rowBytes = int64_t(TextureFormatBytesPerPixel(m_Format)) * m_Width;
    m_RowBytes = rowBytes <= INT32_MAX && rowBytes >= INT32_MIN ? int32_t(rowBytes) : 0;
    m_Data = nullptr;
    if (!IsReadableImageDescription(m_Width, m_Height, m_Format))
        return;
    const int64_t padding = TextureFormatImagePadding(m_Format);
    const int64_t size = rowBytes * m_Height + padding;
    // The sizes are 32-bit in every stored form: an image of 2 GiB or more is refused, not wrapped.
    if (size > kMaxImageBytes)
    {
        LogImageError("Image of %d x %d pixels in format %d refused: %lld bytes exceed the 2 GiB limit", m_Width,
                      m_Height, m_Format, (long long)size);
        return;
    }
    m_Data = static_cast<uint8_t*>(MallocWithLabel(size_t(size), 16, kLabelNewDelete));
    if (m_Data != nullptr)
        std::memset(m_Data + (size - padding), 0, size_t(padding));
}

void Image::Release()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kLabelNewDelete);
    m_Data = nullptr;
}

void Image::Reformat(int32_t width, int32_t height, int32_t format, bool exact)
{
    const int64_t oldMeasure = ImageMeasure(m_RowBytes, m_Height, m_Format);
    const int64_t newRowBytes = int64_t(TextureFormatBytesPerPixel(format)) * width;
    const int64_t newMeasure = newRowBytes * height + TextureFormatBytesPerPixel(format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    if (exact ? oldMeasure == newMeasure : oldMeasure >= newMeasure)
    {
        m_RowBytes = int32_t(newRowBytes);
        return;
    }
    Release();
    Allocate();
}

void Image::CopyFrom(const ImageSpan& other, bool exact)
{
    if (&other == this)
        return;
    Reformat(other.GetWidth(), other.GetHeight(), other.GetFormat(), exact);
    BlitImage(*this, other, kBlitCopy);
}

void Image::ResizeAndConvert(const ImageSpan& source, int32_t width, int32_t height, int32_t format, int32_t mode)
{
    Image result(width, height, format);
    BlitImage(result, source, mode);
    *this = std::move(result);
}

void Image::ResizeAndConvertIfChanged(int32_t width, int32_t height, int32_t format, int32_t mode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ResizeAndConvert(*this, width, height, format, mode);
}

int32_t ChooseResizeWorkingFormat(int32_t sourceFormat, int32_t destinationFormat)
{
    static constexpr int32_t kWorking[] = {kTexFormatAlpha8,   kTexFormatRGB24,     kTexFormatBGR24,
                                           kTexFormatRGBA32,   kTexFormatBGRA32,    kTexFormatARGB32,
                                           kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    // Resizing in a format without alpha would lose the alpha the source filters by.
    const bool sourceOnly = TextureFormatHasAlpha(sourceFormat) && !TextureFormatHasAlpha(destinationFormat);
    for (int32_t format : kWorking)
        if (format == sourceFormat || (!sourceOnly && format == destinationFormat))
            return format;
    if (sourceFormat == kTexFormatARGB4444 || destinationFormat == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (sourceFormat == kTexFormatRGBA4444 || destinationFormat == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (sourceFormat == kTexFormatRGB565 || destinationFormat == kTexFormatRGB565)
        return kTexFormatRGB24;
    return 0;
}

bool ResizeImageSpan(const ImageSpan& source, const ImageSpan& destination, int32_t colorSpace)
{
    if (source.GetData() == nullptr || destination.GetData() == nullptr)
        return false;
    const int32_t format = source.GetFormat();
    ImageResizeCall call{};
    call.input = source.GetData();
    call.inputWidth = source.GetWidth();
    call.inputHeight = source.GetHeight();
    call.inputRowBytes = source.GetRowBytes();
    call.output = destination.GetData();
    call.outputWidth = destination.GetWidth();
    call.outputHeight = destination.GetHeight();
    call.outputRowBytes = destination.GetRowBytes();
    call.alphaChannel = -1;
    call.dataType = kResizeTypeUInt8;
    switch (format)
    {
    case kTexFormatAlpha8:
        call.channels = 1;
        break;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        call.channels = 3;
        break;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32:
        call.channels = 4;
        call.alphaChannel = 3;
        break;
    case kTexFormatARGB32:
        call.channels = 4;
        call.alphaChannel = 0;
        break;
    case kTexFormatARGBFloat:
        call.channels = 4;
        call.alphaChannel = 0;
        call.dataType = kResizeTypeFloat;
        break;
    case kTexFormatRGBAFloat:
        call.channels = 4;
        call.alphaChannel = 3;
        call.dataType = kResizeTypeFloat;
        break;
    case kTexFormatRGBFloat:
        call.channels = 3;
        call.dataType = kResizeTypeFloat;
        break;
    default:
        return false;
    }
    call.flags = kResizeFlagAlphaPremultiplied;
    call.edgeHorizontal = kResizeEdgeClamp;
    call.edgeVertical = kResizeEdgeClamp;
    call.filterHorizontal = ChooseResizeFilter(source.GetWidth(), destination.GetWidth(), format);
    call.filterVertical = ChooseResizeFilter(source.GetHeight(), destination.GetHeight(), format);
    call.colorSpace = colorSpace == 0 ? 0 : 1;
    return CallImageResize(call);
}

namespace
{
void ResizeThroughWorkingFormat(const ImageSpan& destination, const ImageSpan& source, int32_t colorSpace)
{
    const int32_t working = ChooseResizeWorkingFormat(source.GetFormat(), destination.GetFormat());
    if (working == 0)
    {
        LogImageErrorOnce(uint64_t(uint32_t(source.GetFormat())) << 32 | uint32_t(destination.GetFormat()),
                          "Filtered resize between texture formats %d and %d is not supported; the image is "
                          "left unresized",
                          source.GetFormat(), destination.GetFormat());
        return;
    }
    const bool sourceWorking = source.GetFormat() == working;
    const bool destinationWorking = destination.GetFormat() == working;
    if (sourceWorking && destinationWorking)
    {
        ResizeImageSpan(source, destination, colorSpace);
        return;
    }
    if (destinationWorking)
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        BlitSpans(source, converted, kBlitCopy);
        ResizeImageSpan(converted, destination, colorSpace);
        return;
    }
    if (sourceWorking)
    {
        Image resized(destination.GetWidth(), destination.GetHeight(), working);
        if (ResizeImageSpan(source, resized, colorSpace))
            BlitSpans(resized, destination, kBlitCopy);
        return;
    }
    Image converted(source.GetWidth(), source.GetHeight(), working);
    Image resized(destination.GetWidth(), destination.GetHeight(), working);
    BlitSpans(source, converted, kBlitCopy);
    if (ResizeImageSpan(converted, resized, colorSpace))
        BlitSpans(resized, destination, kBlitCopy);
}
} // namespace

void BlitImageCore(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source, int32_t colorSpace,
                   int32_t mode, bool flip)
{
    if (destination.GetData() == nullptr || source.GetData() == nullptr)
        return;
    if (x != 0 || y != 0)
    {
        if (flip)
            source.BlitFlippedAtOffset(destination, x, y);
        else
            source.BlitAtOffset(destination, x, y);
        return;
    }
    if (mode < kBlitCopy || mode > kBlitResize)
        return;
    if (mode != kBlitResize)
    {
        if (flip)
            source.BlitFlipped(destination, mode);
        else
            BlitSpans(source, destination, mode);
        return;
    }
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight())
        BlitSpans(source, destination, kBlitCopy);
    else
        ResizeThroughWorkingFormat(destination, source, colorSpace);
    if (flip)
        FlipImageRows(destination);
}

void BlitImage(const ImageSpan& destination, const ImageSpan& source, int32_t mode)
{
    BlitImageCore(destination, 0, 0, source, 0, mode, false);
}

void BlitImage(const ImageSpan& destination, const ImageSpan& source, int32_t colorSpace, int32_t mode)
{
    BlitImageCore(destination, 0, 0, source, colorSpace, mode, false);
}

void BlitImageAtOffset(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source)
{
    BlitImageCore(destination, x, y, source, 0, kBlitCopy, false);
}

void BlitImageFlipped(const ImageSpan& destination, const ImageSpan& source, int32_t mode)
{
    BlitImageCore(destination, 0, 0, source, 0, mode, true);
}

void BlitImageFlipped(const ImageSpan& destination, const ImageSpan& source, int32_t colorSpace, int32_t mode)
{
    BlitImageCore(destination, 0, 0, source, colorSpace, mode, true);
}

void BlitImageAtOffsetFlipped(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source)
{
    BlitImageCore(destination, x, y, source, 0, kBlitCopy, true);
}

void FlipImageY(const ImageSpan& span)
{
    if (span.GetData() != nullptr)
        FlipImageRows(span);
}

void ClearImage(const ImageSpan& span, const ColorRGBA32& color, uint32_t options)
{
    if (span.GetData() != nullptr)
        span.Clear(color, options);
}

void ConvertPixelRow(const void* source, int32_t sourceFormat, void* destination, int32_t destinationFormat,
                     int32_t count)
{
    if (sourceFormat == destinationFormat)
    {
        if (source != destination && count > 0)
            std::memmove(destination, source, size_t(count) * size_t(TextureFormatBytesPerPixel(sourceFormat)));
        return;
    }
    BlitImage(ImageSpan(count, 1, 0, destinationFormat, destination),
              ImageSpan(count, 1, 0, sourceFormat, const_cast<void*>(source)), kBlitCopy);
}

void ConvertImageToRGBA32(const void* source, int32_t sourceFormat, void* destination, int32_t width, int32_t height,
                          int32_t destinationRowBytes)
{
    if (sourceFormat != kTexFormatAlpha16)
    {
        BlitImage(ImageSpan(width, height, destinationRowBytes, kTexFormatRGBA32, destination),
                  ImageSpan(width, height, TextureFormatRowBytes(width, sourceFormat), sourceFormat,
                            const_cast<void*>(source)),
                  kBlitCopy);
        return;
    }
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const size_t sourceRowBytes = size_t(TextureFormatRowBytes(width, sourceFormat));
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = static_cast<const uint8_t*>(source) + size_t(y) * sourceRowBytes;
        uint8_t* to = static_cast<uint8_t*>(destination) + intptr_t(y) * destinationRowBytes;
        for (int32_t x = 0; x < width; ++x, from += 2, to += 4)
        {
            const uint8_t high = from[1]; // little-endian 16-bit value: its high byte
            to[0] = high;
            to[1] = high;
            to[2] = high;
            to[3] = 255;
        }
    }
}

void PremultiplyAlpha(const ImageSpan& image)
{
    int32_t alpha, first;
    if (image.GetFormat() == kTexFormatRGBA32)
    {
        alpha = 3;
        first = 0;
    }
    else if (image.GetFormat() == kTexFormatARGB32)
    {
        alpha = 0;
        first = 1;
    }
    else
    {
        LogImageMessage("Unsupported");
        return;
    }
    if (image.GetData() == nullptr)
        return;
    const int64_t units = int64_t(image.GetRowBytes()) * image.GetHeight() / 4;
    uint8_t* p = image.GetData();
    for (int64_t i = 0; i < units; ++i, p += 4)
        for (int32_t c = first; c < first + 3; ++c)
            p[c] = uint8_t(uint32_t(p[c]) * p[alpha] / 255);
}

namespace
{
template <typename Edit>
void EditPixelWords(int32_t width, int32_t height, void* pixels, int32_t rowBytes, Edit edit)
{
    if (pixels == nullptr)
        return;
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = static_cast<uint8_t*>(pixels) + intptr_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t word;
            std::memcpy(&word, row + size_t(x) * 4, 4);
            word = edit(word);
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
}
} // namespace

void SetAlphaChannel(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format, uint8_t value)
{
    const TextureFormatLayout& l = *GetTextureFormatLayout(format);
    const uint32_t aMask = uint32_t(l.a.mask);
    EditPixelWords(width, height, pixels, rowBytes,
                   [&](uint32_t w) { return (w & ~aMask) | ((uint32_t(value) << l.a.shift) & aMask); });
}

void CopyRedToAlpha(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format)
{
    const TextureFormatLayout& l = *GetTextureFormatLayout(format);
    const uint32_t aMask = uint32_t(l.a.mask);
    const uint32_t rMask = uint32_t(l.r.mask);
    EditPixelWords(width, height, pixels, rowBytes,
                   [&](uint32_t w) { return (w & ~aMask) | (((w & rMask) >> l.r.shift) << l.a.shift); });
}

void PremultiplyAndMakeOpaque(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format,
                              uint32_t factor)
{
    const TextureFormatLayout& l = *GetTextureFormatLayout(format);
    EditPixelWords(width, height, pixels, rowBytes,
                   [&](uint32_t w)
                   {
                       const uint32_t s = factor * ((w & uint32_t(l.a.mask)) >> l.a.shift);
                       uint32_t result = 255u << l.a.shift;
                       for (const TextureFormatChannel* c : {&l.r, &l.g, &l.b})
                           result += std::min<uint32_t>(255, s * ((w & uint32_t(c->mask)) >> c->shift) / 510)
                                     << c->shift;
                       return result;
                   });
}
