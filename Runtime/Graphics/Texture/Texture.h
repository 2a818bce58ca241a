#pragma once

// The abstract base of every texture asset: the device texture's id and the size of the texture's data.
// Only what the textures built so far need; the concrete classes answer the size.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

class Texture : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 27;
    static TypeRecord s_Type;

    Texture(MemoryLabel label, CreationMode mode);
    ~Texture() override = default;

    const TypeRecord* GetType() const override { return &s_Type; }
    bool ClassFlagQuery() const override { return true; }
    static void RegisterClass();

    // The id the graphics device knows the texture by; 0 until the device texture exists.
    TextureID GetTextureID() const { return m_TexID; }
    void SetTextureID(TextureID id) { m_TexID = id; }

    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;

private:
    TextureID m_TexID = 0;
};
