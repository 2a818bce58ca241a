#pragma once

// The least of a video texture the web camera needs: the image buffer (four bytes per pixel, A R G B in
// memory), its data size, the YUYV conversion into it and the upload, which the graphics side installs.

#include <cstdint>
#include <vector>

class BaseVideoTexture;
// Hands the image buffer to the graphics device; installed by the graphics side, absent in tests.
using VideoTextureUploader = void (*)(BaseVideoTexture& texture);
void SetVideoTextureUploader(VideoTextureUploader uploader);

class BaseVideoTexture
{
public:
    virtual ~BaseVideoTexture() = default;

    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }

    bool IsPlaying() const { return m_IsPlaying; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    // The video-texture update clears this before it calls Update.
    void ClearDidUpdateThisFrame() { m_DidUpdateThisFrame = false; }

    int32_t GetDataWidth() const { return m_DataWidth; }
    int32_t GetDataHeight() const { return m_DataHeight; }
    const uint8_t* GetImageBuffer() const { return m_Image.empty() ? nullptr : m_Image.data(); }
    uint8_t* GetImageBuffer() { return m_Image.empty() ? nullptr : m_Image.data(); }
    uint32_t GetImageBufferSize() const { return uint32_t(m_Image.size()); }

    // False (nothing allocated) for a size below 1 or one whose buffer would not fit in 32 bits.
    bool InitVideoMemory(int32_t width, int32_t height);
    void ReleaseVideoMemory();
    // Converts width x height YUYV pixels, rows strideBytes apart, into the image buffer, bottom row first,
    // alpha 255.
    void ConvertYUYVToImage(const uint8_t* source, uint32_t strideBytes);
    void UploadTextureData();

protected:
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;

private:
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    std::vector<uint8_t> m_Image;
};
