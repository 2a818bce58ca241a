#pragma once

// A non-owning view of pixel rows: format, width, height, row bytes and the first byte of row 0. A span
// addresses pixels only for the readable formats and a positive size; any other span holds no data and
// every image routine leaves it alone. Pixel (x, y) lies at data + y * rowBytes + x * bytes per pixel;
// negative row bytes walk the rows bottom-up.

#include "Runtime/Math/Color/ColorRGBA.h"

#include <cstdint>

enum BlitMode : int32_t
{
    kBlitCopy = 0,
    kBlitPoint = 1,
    kBlitBilinear = 2,
    kBlitResize = 3,
};

// Formats 1 to 8, 13 to 23, 62, 63, 1000 and 1002.
bool IsReadableImageFormat(int32_t format);
bool IsReadableImageDescription(int32_t width, int32_t height, int32_t format);

// Options of ImageSpan::Clear: which channels the colour is written into.
constexpr uint32_t kClearColor = 1;
constexpr uint32_t kClearAlpha = 2;

class ImageSpan
{
public:
    ImageSpan() = default;
    // Stores the pointer only under the has-data rule.
    ImageSpan(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data);
    // Row bytes of a tightly packed row; no data.
    ImageSpan(int32_t width, int32_t height, int32_t format);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* GetRowPtr(int32_t y) const { return m_Data + intptr_t(y) * m_RowBytes; }

    ImageSpan ClipRect(int32_t x, int32_t y, int32_t width, int32_t height) const;
    bool HasReadableData() const;
    // Same size, row bytes and format, and the same bytes (or both without data).
    bool Equals(const ImageSpan& other) const;

    // Replicates the right column and the bottom row of the content rectangle at the top left corner into
    // the rest of the span. Content sizes outside 1..size are refused with an error.
    void PadEdges(int32_t contentWidth, int32_t contentHeight) const;
    // Fills every pixel with the colour under the kClearColor / kClearAlpha write mask.
    void Clear(const ColorRGBA32& color, uint32_t options) const;
    // Writes one float colour; x and y wrap (clamp non-zero) or repeat against the size.
    void SetPixel(int32_t x, int32_t y, int32_t clampX, int32_t clampY, const ColorRGBA& color) const;

    // Copy-mode blit of this span with its top-left corner at (x, y) of the destination, clipped to it.
    void BlitAtOffset(const ImageSpan& destination, int32_t x, int32_t y) const;
    // Blits of this span read bottom-up.
    void BlitFlipped(const ImageSpan& destination, int32_t mode) const;
    void BlitFlippedAtOffset(const ImageSpan& destination, int32_t x, int32_t y) const;
    // The same pixels with the rows in the opposite order (negative row bytes).
    ImageSpan BottomUpView() const;

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};
static_assert(sizeof(ImageSpan) == 20, "five fields of 32 bits on the player's target");
