#pragma once

// The record that holds one light's settings and the values derived from them, shared by counted
// reference between the light and whatever render work took a snapshot of it (culling results, shadow
// rendering, particle lights). Whoever drops the last reference frees it. Only a holder whose count is
// the only one may write it: the light copies it first otherwise (see Light::UnshareRenderData).

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector4f.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Rendering/CommandBuffers/CommandBufferEventLists.h"
#include "Runtime/Rendering/Lighting/LightFalloffTable.h"

#include <atomic>
#include <cstdint>

class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// The light events command buffers attach to; the shadow rendering runs 0, 1, 4 and 5 around a shadow
// map and 2 and 3 around the screen-space shadow collection.
constexpr uint32_t kLightEventCount = 6;

// Bake-mode words of the baking output.
constexpr int32_t kLightmappingMaskBaked = 0x20002;
constexpr int32_t kLightmappingMaskRealtime = 0x10001;

struct ShadowSettings
{
    int32_t m_Type = 0;
    // -1: the current quality level's shadow resolution.
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    void Reset() { *this = ShadowSettings(); }
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
};

// What the cookie texture says of itself, cached for the render loops; texture 0 means no cookie.
struct LightCookieCache
{
    uint32_t textureId = 0;
    int32_t dimension = 0;
    int32_t dimensionExtra = 0;
    Vector2f texelSize{0.0f, 0.0f};
    int32_t width = 0;
    int32_t height = 0;
    Vector4f hdrDecodeValues{0.0f, 0.0f, 0.0f, 0.0f};
};

// The compact record the render loops read.
struct LightRenderRecord
{
    // Position (w 1), or for a directional light the direction towards it (w 0).
    Vector4f positionOrDirection{0.0f, 0.0f, 0.0f, 1.0f};
    // The direction the light shines in.
    Vector4f direction{0.0f, 0.0f, 1.0f, 1.0f};
    // The final colour in the active colour space.
    ColorRGBA color{0.0f, 0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float attenuation = 0.0f;
    // The full cone angle of a spot light, -1 for other types.
    float spotAngle = 0.0f;
    int32_t type = kLightDirectional;
};

class LightRenderData
{
    MemoryLabel m_MemoryLabel;
    std::atomic<int32_t> m_RefCount{1};

public:
    // Count 1, the label kept for the release; settings are defined only after Reset or loading.
    explicit LightRenderData(MemoryLabel label);
    // A copy of every setting and derived value with its own count of 1; the command buffers and the
    // shared falloff gain a reference each.
    LightRenderData(MemoryLabel label, const LightRenderData& source);
    LightRenderData(const LightRenderData&) = delete;
    LightRenderData& operator=(const LightRenderData&) = delete;

    // Allocated with the label, aligned to 16.
    static LightRenderData* Create(MemoryLabel label);
    static LightRenderData* Clone(const LightRenderData& source);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the record and frees it with its stored label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

    // The light's defaults; the baking output and the cookie stay.
    void Reset();
    // Every setting into its valid range, unsuitable cookies dropped.
    void CheckConsistency();
    void SetCookie(InstanceID texture) { m_Cookie = texture; }
    // The transform's position and rotation without scale, and the inverse.
    void SetTransform(const Transform& transform);
    // The quality level's resolution while m_Shadows.m_Resolution is -1 (0 without quality settings).
    int32_t GetShadowResolution() const;
    int32_t GetBakeModeFlags() const;
    void RemoveAllCommandBuffers() { m_CommandBuffers.RemoveAll(); }
    // Final colour, spot terms, render record and area range from the settings.
    void UpdateDerivedValues();
    // The spot terms alone: cotangent and inverse cosine of half the cone.
    void UpdateSpotTerms();
    float GetAreaLightRange() const;

    CommandBufferEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    const CommandBufferEventLists& GetCommandBuffers() const { return m_CommandBuffers; }
    // An empty array resets the table to the default, 13 values set it; other lengths change nothing
    // and give false. The caller makes the record writable first.
    bool SetFalloffTable(const float* values, uint32_t count)
    {
        return SetFalloffTableFromArray(m_FalloffTable, values, count);
    }
    LightFalloffTable& GetFalloffTable() { return m_FalloffTable; }
    const LightFalloffTable& GetFalloffTable() const { return m_FalloffTable; }

    // The owning light, the context of messages about it.
    InstanceID m_Owner = 0;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 0.0f;
    float m_SpotInverseCosine = 0.0f;
    int32_t m_RenderMode = 0;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = 4;
    bool m_CookiePresent = false;
    bool m_DrawHalo = false;
    InstanceID m_Cookie = 0;
    LightCookieCache m_CookieCache;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    LightRenderRecord m_RenderRecord;
    ColorRGBA m_FinalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_AreaLightRange = 0.0f;

private:
    ~LightRenderData() = default;
    void FillRenderRecord();

    // After the area range, as the record is laid out.
    CommandBufferEventLists m_CommandBuffers{kLightEventCount};

public:
    Matrix4x4f m_LocalToWorld = Matrix4x4f::identity;
    Matrix4x4f m_WorldToLocal = Matrix4x4f::identity;
    float m_BounceIntensity = 1.0f;

private:
    // The real-time GI block: the falloff table and its shared holder.
    LightFalloffTable m_FalloffTable;
};
