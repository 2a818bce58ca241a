#include "Runtime/Video/BaseVideoTexture.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Registries/PlayerLoopCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <cstring>

TypeRecord BaseVideoTexture::s_Type;

namespace
{
// The live video textures in joining order.
dynamic_array<BaseVideoTexture*>& VideoTextureList()
{
    static dynamic_array<BaseVideoTexture*> s_List(kLabelTexture);
    return s_List;
}

void LeaveVideoTextureList(BaseVideoTexture* texture)
{
    dynamic_array<BaseVideoTexture*>& list = VideoTextureList();
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        if (list[i] != texture)
            continue;
        // Keeps the others' order: the per-frame walk updates them in joining order.
        for (uint32_t j = i + 1; j < list.size(); ++j)
            list[j - 1] = list[j];
        list.pop_back();
        return;
    }
}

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

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, CreationMode mode) : Texture(label, mode) {}

BaseVideoTexture::~BaseVideoTexture()
{
    // A texture deleted without its clean-up must not stay behind in the per-frame list.
    if (m_InList)
        LeaveVideoTextureList(this);
    ReleaseVideoMemory();
}

void BaseVideoTexture::RegisterClass()
{
    TypeRegistration registration =
        MakeTypeRegistration(s_Type, &Texture::s_Type, "BaseVideoTexture", kPersistentTypeID, nullptr,
                             int32_t(sizeof(BaseVideoTexture)), true);
    ClassRegistry::RegisterType(registration);
}

void BaseVideoTexture::AwakeAfterLoad(int32_t)
{
    if (m_InList)
        return;
    VideoTextureList().push_back(this);
    m_InList = true;
}

void BaseVideoTexture::CleanupBeforeDelete()
{
    if (IVideoTextureDevice* device = InterfaceSlot<IVideoTextureDevice>::Get())
        device->DeleteTexture(*this);
    if (m_InList)
        LeaveVideoTextureList(this);
    m_InList = false;
    Texture::CleanupBeforeDelete();
}

bool BaseVideoTexture::InitVideoMemory(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4u > 0xFFFFFFFFu)
        return false;
    // A new size replaces the old buffer rather than leaking it.
    ReleaseVideoMemory();
    const size_t bytes = size_t(width) * size_t(height) * 4u;
    m_Image = static_cast<uint8_t*>(MallocWithLabel(bytes, 16, GetMemoryLabel()));
    if (m_Image == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    // Opaque black: the alpha byte first, as the buffer's format orders it.
    for (size_t i = 0; i < bytes; i += 4)
    {
        m_Image[i] = 255;
        m_Image[i + 1] = m_Image[i + 2] = m_Image[i + 3] = 0;
    }
    if (IVideoTextureDevice* device = InterfaceSlot<IVideoTextureDevice>::Get())
        device->CreateTexture(*this);
    m_DidUpdateThisFrame = true;
    return true;
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_Image == nullptr)
        return;
    FreeWithLabel(m_Image, GetMemoryLabel());
    m_Image = nullptr;
}

void BaseVideoTexture::ConvertYUYVToImage(const uint8_t* source, uint32_t strideBytes)
{
    if (m_Image == nullptr || source == nullptr)
        return;
    const uint32_t rowPixels = uint32_t(m_Width);
    for (int32_t row = 0; row < m_Height; ++row)
    {
        const uint8_t* in = source + size_t(row) * strideBytes;
        uint8_t* out = m_Image + size_t(m_Height - 1 - row) * rowPixels * 4u;
        for (uint32_t x = 0; x < rowPixels; x += 2)
        {
            const uint8_t* pair = in + x * 2;
            if (x + 1 == rowPixels)
            {
                // An odd last pixel has no Cr byte of its own in the row: read no further than the row.
                WriteARGB(out + x * 4, pair[0], pair[1], 128);
                break;
            }
            WriteARGB(out + x * 4, pair[0], pair[1], pair[3]);
            WriteARGB(out + (x + 1) * 4, pair[2], pair[1], pair[3]);
        }
    }
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_Image == nullptr)
        return;
    if (IVideoTextureDevice* device = InterfaceSlot<IVideoTextureDevice>::Get())
        device->UploadTexture(*this);
    m_DidUpdateThisFrame = true;
}

void UpdateVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoTextureList();
    // The end is read afresh: an Update may add or remove textures.
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        BaseVideoTexture* texture = list[i];
        texture->ClearDidUpdateThisFrame();
        if (texture->IsPlaying())
            texture->Update();
    }
}

void InstallVideoTextureUpdate()
{
    GetPlayerLoopCallbacks().VideoUpdate = &UpdateVideoTextures;
}

uint32_t GetVideoTextureCount()
{
    return VideoTextureList().size();
}
