#include "Runtime/Graphics/Image/ImageSpan.h"

#include "Runtime/Graphics/Formats/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageLog.h"

#include <algorithm>
#include <cstring>

bool IsReadableImageFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == kTexFormatRG16 ||
           format == kTexFormatR8 || format == kTexFormatABGR32 || format == kTexFormatARGB1555;
}

bool IsReadableImageDescription(int32_t width, int32_t height, int32_t format)
{
    return width > 0 && height > 0 && format > 0 && IsReadableImageFormat(format);
}

ImageSpan::ImageSpan(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Data(data != nullptr && IsReadableImageDescription(width, height, format) ? static_cast<uint8_t*>(data)
                                                                                  : nullptr)
{
}

ImageSpan::ImageSpan(int32_t width, int32_t height, int32_t format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(TextureFormatRowBytes(width, format))
{
}

ImageSpan ImageSpan::ClipRect(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (m_Data == nullptr)
        return ImageSpan(0, 0, 0, m_Format, nullptr);
    const int32_t x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int32_t y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int32_t w = int32_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(x0) + width, m_Width) - x0));
    const int32_t h = int32_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(y0) + height, m_Height) - y0));
    return ImageSpan(w, h, m_RowBytes, m_Format, GetRowPtr(y0) + intptr_t(x0) * TextureFormatBytesPerPixel(m_Format));
}

bool ImageSpan::HasReadableData() const
{
    return m_Data != nullptr && IsReadableImageDescription(m_Width, m_Height, m_Format);
}

bool ImageSpan::Equals(const ImageSpan& other) const
{
    if (m_Width != other.m_Width || m_Height != other.m_Height || m_RowBytes != other.m_RowBytes ||
        m_Format != other.m_Format)
        return false;
    if (m_Data == nullptr || other.m_Data == nullptr)
        return m_Data == other.m_Data;
    if (m_RowBytes < 0)
        return std::memcmp(GetRowPtr(m_Height - 1), other.GetRowPtr(m_Height - 1),
                           size_t(-int64_t(m_RowBytes)) * size_t(m_Height)) == 0;
    return std::memcmp(m_Data, other.m_Data, size_t(m_RowBytes) * size_t(m_Height)) == 0;
}

void ImageSpan::PadEdges(int32_t contentWidth, int32_t contentHeight) const
{
    if (m_Data == nullptr)
        return;
    if (contentWidth < 1 || contentWidth > m_Width || contentHeight < 1 || contentHeight > m_Height)
    {
        LogImageError("Padding refused: the content size %d x %d lies outside the image size %d x %d", contentWidth,
                      contentHeight, m_Width, m_Height);
        return;
    }
    const size_t pixel = size_t(TextureFormatBytesPerPixel(m_Format));
    const size_t content = size_t(contentWidth) * pixel;
    for (int32_t y = 0; y < contentHeight; ++y)
    {
        uint8_t* row = GetRowPtr(y);
        const uint8_t* edge = row + content - pixel;
        for (int32_t x = contentWidth; x < m_Width; ++x)
            std::memcpy(row + size_t(x) * pixel, edge, pixel);
    }
    const uint8_t* last = GetRowPtr(contentHeight - 1);
    for (int32_t y = contentHeight; y < m_Height; ++y)
        std::memcpy(GetRowPtr(y), last, size_t(m_Width) * pixel);
}
