#pragma once

// An image that owns its pixels: one block of rowBytes * height bytes plus 16 zeroed guard bytes, 16-byte
// aligned, under the "NewDelete" label; unreadable formats and empty sizes own nothing. Sizes are
// computed in 64 bits: an image that would need more than 2 GiB gets no data and an error. Move-only,
// so one image owns each block. Also the blit entry through which copying, conversion, scaling, filtered
// resizing and vertical flips between spans are requested, and the whole-image channel edits.

#include "Runtime/Graphics/Image/ImageSpan.h"

#include <cstdint>

class Image : public ImageSpan
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    // Allocates, then copies the pixels of the given rows in copy mode.
    Image(int32_t width, int32_t height, int32_t rowBytes, int32_t format, const void* data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // Changes size and format; keeps the block when it is large enough (exact: when its measure is the
    // same). Pixels are never converted.
    void Reformat(int32_t width, int32_t height, int32_t format, bool exact);
    void CopyFrom(const ImageSpan& other, bool exact);
    // Blits source (which may be this image) into a new block of the given size and format.
    void ResizeAndConvert(const ImageSpan& source, int32_t width, int32_t height, int32_t format, int32_t mode);
    void ResizeAndConvertIfChanged(int32_t width, int32_t height, int32_t format, int32_t mode);

private:
    void Allocate();
    void Release();
};

// The single blit entry: an offset copies at the offset whatever the mode; modes 0 to 2 go to the
// blitter (read bottom-up with flip); mode 3 resizes through the filtered resize, then flips the result.
void BlitImageCore(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source, int32_t colorSpace,
                   int32_t mode, bool flip);
void BlitImage(const ImageSpan& destination, const ImageSpan& source, int32_t mode);
void BlitImage(const ImageSpan& destination, const ImageSpan& source, int32_t colorSpace, int32_t mode);
void BlitImageAtOffset(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source);
void BlitImageFlipped(const ImageSpan& destination, const ImageSpan& source, int32_t mode);
void BlitImageFlipped(const ImageSpan& destination, const ImageSpan& source, int32_t colorSpace, int32_t mode);
void BlitImageAtOffsetFlipped(const ImageSpan& destination, int32_t x, int32_t y, const ImageSpan& source);
void FlipImageY(const ImageSpan& span);
void ClearImage(const ImageSpan& span, const ColorRGBA32& color, uint32_t options);

// The format mode 3 resizes in for a pair of formats; 0 when there is none.
int32_t ChooseResizeWorkingFormat(int32_t sourceFormat, int32_t destinationFormat);
// The filtered resize of two spans of one format; false when the resize library refused.
bool ResizeImageSpan(const ImageSpan& source, const ImageSpan& destination, int32_t colorSpace);

void ConvertPixelRow(const void* source, int32_t sourceFormat, void* destination, int32_t destinationFormat,
                     int32_t count);
// "Alpha 16 bit" becomes grey from its high byte; other formats are blitted.
void ConvertImageToRGBA32(const void* source, int32_t sourceFormat, void* destination, int32_t width, int32_t height,
                          int32_t destinationRowBytes);
// RGBA32 and ARGB32 only; other formats log "Unsupported".
void PremultiplyAlpha(const ImageSpan& image);
void SetAlphaChannel(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format, uint8_t value);
void CopyRedToAlpha(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format);
void PremultiplyAndMakeOpaque(int32_t width, int32_t height, void* pixels, int32_t rowBytes, int32_t format,
                              uint32_t factor);
