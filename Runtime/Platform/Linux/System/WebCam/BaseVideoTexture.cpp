#include "Runtime/Platform/Linux/System/WebCam/BaseVideoTexture.h"

#include <atomic>

namespace
{
std::atomic<VideoTextureUploader> g_Uploader{nullptr};

uint8_t Clamp255(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Limited-range BT.601 in fixed point (8 fractional bits).
void WriteARGB(uint8_t* out, int32_t y, int32_t u, int32_t v)
{
    int32_t c = (y - 16) * 298;
    int32_t d = u - 128;
    int32_t e = v - 128;
    out[0] = 255;
    out[1] = Clamp255((c + 409 * e + 128) >> 8);
    out[2] = Clamp255((c - 100 * d - 208 * e + 128) >> 8);
    out[3] = Clamp255((c + 516 * d + 128) >> 8);
}
} // namespace

void SetVideoTextureUploader(VideoTextureUploader uploader)
{
    g_Uploader.store(uploader);
}

bool BaseVideoTexture::InitVideoMemory(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4u > 0xFFFFFFFFu)
        return false;
    m_Image.assign(size_t(width) * size_t(height) * 4u, 0);
    m_DataWidth = width;
    m_DataHeight = height;
    return true;
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    std::vector<uint8_t>().swap(m_Image);
    m_DataWidth = 0;
    m_DataHeight = 0;
}

void BaseVideoTexture::ConvertYUYVToImage(const uint8_t* source, uint32_t strideBytes)
{
    if (m_Image.empty() || source == nullptr)
        return;
    const uint32_t rowPixels = uint32_t(m_DataWidth);
    for (int32_t row = 0; row < m_DataHeight; ++row)
    {
        const uint8_t* in = source + size_t(row) * strideBytes;
        uint8_t* out = m_Image.data() + size_t(m_DataHeight - 1 - row) * rowPixels * 4u;
        for (uint32_t x = 0; x < rowPixels; x += 2)
        {
            const uint8_t* pair = in + x * 2;
            WriteARGB(out + x * 4, pair[0], pair[1], pair[3]);
            if (x + 1 < rowPixels)
                WriteARGB(out + (x + 1) * 4, pair[2], pair[1], pair[3]);
        }
    }
}

void BaseVideoTexture::UploadTextureData()
{
    if (VideoTextureUploader uploader = g_Uploader.load())
        uploader(*this);
    m_DidUpdateThisFrame = true;
}
