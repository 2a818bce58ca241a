#pragma once

// The abstract texture whose pixels come from a video source while the game runs: a CPU image buffer of
// four bytes per pixel (A R G B in memory, bottom row first), its size, the YUYV conversion into it and
// the upload of it to the device texture, which the graphics side performs through IVideoTextureDevice.
// Live video textures join one process-wide list that the per-frame update walks. Main thread only.

#include "Runtime/Graphics/Texture/Texture.h"

#include <cstdint>

class BaseVideoTexture;

// The graphics side of video textures, installed into InterfaceSlot<IVideoTextureDevice> by the layer
// that owns the device; without it the image buffer is kept and nothing reaches a device.
class IVideoTextureDevice
{
public:
    virtual ~IVideoTextureDevice() = default;
    // (Re)creates the device texture at the texture's data size from its image buffer.
    virtual void CreateTexture(BaseVideoTexture& texture) = 0;
    // Replaces the device texture's pixels with the image buffer.
    virtual void UploadTexture(BaseVideoTexture& texture) = 0;
    virtual void DeleteTexture(BaseVideoTexture& texture) = 0;
};

class BaseVideoTexture : public Texture
{
public:
    static constexpr int32_t kPersistentTypeID = 237;
    // The layout of the image buffer's pixels.
    static constexpr int32_t kBufferTextureFormatARGB32 = 5;
    static TypeRecord s_Type;

    BaseVideoTexture(MemoryLabel label, CreationMode mode);
    ~BaseVideoTexture() override;

    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    // Joins the list of live video textures (once); leaving it is CleanupBeforeDelete's, or the
    // destructor's for a texture deleted without its clean-up.
    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;
    uint32_t GetRuntimeMemorySize() const override { return uint32_t(m_Width) * uint32_t(m_Height) * 4u; }

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }

    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    bool IsPlaying() const { return m_IsPlaying; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    // The per-frame update clears this before it calls Update.
    void ClearDidUpdateThisFrame() { m_DidUpdateThisFrame = false; }

    uint8_t* GetImageBuffer() { return m_Image; }
    const uint8_t* GetImageBuffer() const { return m_Image; }
    uint32_t GetImageBufferSize() const { return m_Image != nullptr ? GetRuntimeMemorySize() : 0; }

    // Stores the size, allocates an opaque black image buffer with the object's label (replacing one that
    // exists) and creates the device texture. False, with nothing allocated, for a size below 1 or one
    // whose buffer would not fit in 32 bits.
    bool InitVideoMemory(int32_t width, int32_t height);
    void ReleaseVideoMemory();
    // Converts data width x data height YUYV pixels, source rows strideBytes apart, into the image
    // buffer, bottom row first, alpha 255.
    void ConvertYUYVToImage(const uint8_t* source, uint32_t strideBytes);
    // Uploads the image buffer when there is one and marks the texture updated this frame.
    void UploadTextureData();

protected:
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;

private:
    uint8_t* m_Image = nullptr;
    int32_t m_Width = 16;
    int32_t m_Height = 16;
    bool m_InList = false;
};

// Once per frame: every listed texture loses its updated-this-frame mark and the playing ones Update.
void UpdateVideoTextures();
uint32_t GetVideoTextureCount();

// Fills the player loop's video step with UpdateVideoTextures (start-up, with the module classes).
void InstallVideoTextureUpdate();
