#pragma once

// A texture's sampler settings (filter, anisotropy, mip bias, wrap per axis), the process-wide anisotropy
// limits every texture's anisotropy is bent into, and the one rule by which a record reaches the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

class GfxDevice;

enum TextureFilterMode : int32_t
{
    kTexFilterPoint = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

// Written on the main thread, read by Apply on whichever thread owns the device; a reader may see a pair
// that is being changed.
extern std::atomic<int32_t> gUserMinAniso;
extern std::atomic<int32_t> gUserMaxAniso;

// Stores both limits as given; reports a minimum below 1 and a maximum above 16.
void SetAnisoLimits(int32_t minAniso, int32_t maxAniso);
void GetAnisoLimits(int32_t& minAniso, int32_t& maxAniso);

struct GLTextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = kTexWrapRepeat;
    int32_t m_WrapV = kTexWrapRepeat;
    int32_t m_WrapW = kTexWrapRepeat;

    GLTextureSettings() = default;

    // Filter mode into 0..2, each wrap mode into 0..3.
    void CheckConsistency();
    int32_t GetEffectiveAniso() const;
    // Point filtering where the device cannot filter the format.
    void ClampForTextureFormat(int32_t textureFormat);
    void ClampForRenderTextureFormat(int32_t renderTextureFormat);

    // Sends the record to one device texture; the record itself is not changed.
    void Apply(GfxDevice& device, TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace,
               int32_t shadowSamplingMode, bool isNonPowerOfTwo) const;
    // The same through the calling thread's device or the main device; nothing without a device.
    void Apply(TextureID texture, int32_t dimension, bool hasMipMaps, int32_t colorSpace, int32_t shadowSamplingMode,
               bool isNonPowerOfTwo) const;

    static const char* GetSerializedTypeName() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};
static_assert(sizeof(GLTextureSettings) == 24, "six 4-byte fields, as stored");

template <class TransferFunction>
void GLTextureSettings::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if (transfer.IsOldVersion(1))
    {
        // One wrap mode for all three axes; without it every axis takes the current U mode.
        int32_t wrapMode = m_WrapU;
        transfer.Transfer(wrapMode, "m_WrapMode");
        m_WrapU = m_WrapV = m_WrapW = wrapMode;
    }
    else
    {
        transfer.Transfer(m_WrapU, "m_WrapU");
        transfer.Transfer(m_WrapV, "m_WrapV");
        transfer.Transfer(m_WrapW, "m_WrapW");
    }
}
