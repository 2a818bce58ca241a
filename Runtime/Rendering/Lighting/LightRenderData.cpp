#include "Runtime/Rendering/Lighting/LightRenderData.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Rendering/Lighting/LightingHooks.h"
#include "Runtime/Rendering/Settings/GraphicsSettings.h"
#include "Runtime/Rendering/Settings/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;

bool IsCubemap(const Object& texture)
{
    return texture.GetType() == GetCoreClassType("Cubemap");
}
} // namespace

LightRenderData::LightRenderData(MemoryLabel label) : m_MemoryLabel(label) {}

LightRenderData::LightRenderData(MemoryLabel label, const LightRenderData& source)
    : m_MemoryLabel(label), m_Owner(source.m_Owner), m_Color(source.m_Color), m_CullingMask(source.m_CullingMask),
      m_Type(source.m_Type), m_Intensity(source.m_Intensity), m_Range(source.m_Range), m_AreaSize(source.m_AreaSize),
      m_SpotAngle(source.m_SpotAngle), m_CookieSize(source.m_CookieSize), m_SpotCotangent(source.m_SpotCotangent),
      m_SpotInverseCosine(source.m_SpotInverseCosine), m_RenderMode(source.m_RenderMode),
      m_BakingOutput(source.m_BakingOutput), m_Lightmapping(source.m_Lightmapping),
      m_CookiePresent(source.m_CookiePresent), m_DrawHalo(source.m_DrawHalo), m_Cookie(source.m_Cookie),
      m_CookieCache(source.m_CookieCache), m_ColorTemperature(source.m_ColorTemperature),
      m_UseColorTemperature(source.m_UseColorTemperature), m_Shadows(source.m_Shadows),
      m_RenderRecord(source.m_RenderRecord), m_FinalColor(source.m_FinalColor),
      m_AreaLightRange(source.m_AreaLightRange), m_LocalToWorld(source.m_LocalToWorld),
      m_WorldToLocal(source.m_WorldToLocal), m_BounceIntensity(source.m_BounceIntensity),
      m_FalloffTable(source.m_FalloffTable)
{
    m_CommandBuffers.CopyFrom(source.m_CommandBuffers);
}

LightRenderData* LightRenderData::Create(MemoryLabel label)
{
    return VELTO_NEW_ALIGNED(LightRenderData, label, 16)(label);
}

LightRenderData* LightRenderData::Clone(const LightRenderData& source)
{
    return VELTO_NEW_ALIGNED(LightRenderData, source.m_MemoryLabel, 16)(source.m_MemoryLabel, source);
}

void LightRenderData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemoryLabel label = m_MemoryLabel;
    this->~LightRenderData();
    FreeWithLabel(this, label);
}

void LightRenderData::Reset()
{
    m_Shadows.Reset();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    UpdateSpotTerms();
    m_RenderMode = 0;
    m_Lightmapping = 4;
    m_DrawHalo = false;
    m_CookiePresent = false;
    m_CullingMask = 0xFFFFFFFFu;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_FinalColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_AreaLightRange = GetAreaLightRange();
    m_CookieCache.textureId = 0;
    m_BounceIntensity = 1.0f;
    m_FalloffTable.ResetToDefault();
}

void LightRenderData::CheckConsistency()
{
    if (Object* cookie = InstanceIdToObjectWithLoad(m_Cookie))
    {
        const bool cube = IsCubemap(*cookie);
        int32_t width = 0;
        int32_t height = 0;
        const LightingHooks& hooks = GetLightingHooks();
        if (m_Type == kLightPoint ? !cube : cube)
        {
            m_Cookie = 0;
        }
        else if (m_Type == kLightSpot && hooks.getTextureSize != nullptr &&
                 hooks.getTextureSize(*cookie, width, height) && width != height)
        {
            LogMessage("Spotlight cookies must be square (width and height must be equal)", 0, "", 0, kLogModeError,
                       m_Owner);
            m_Cookie = 0;
        }
    }
    const bool wasArea = m_Type > kLightPoint;
    m_Type = std::min(std::max(m_Type, int32_t(kLightSpot)), int32_t(kLightArea));
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    if (wasArea)
        m_Lightmapping = 2;
    m_Intensity = std::max(m_Intensity, 0.0f);
    m_Range = std::max(m_Range, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_BounceIntensity = std::max(m_BounceIntensity, 0.0f);
    m_SpotAngle = Clamp(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = Clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Shadows.m_Strength = Clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_Shadows.m_NearPlane = Clamp(m_Shadows.m_NearPlane, std::min(0.1f, 0.01f * m_Range), 10.0f);
}

void LightRenderData::SetTransform(const Transform& transform)
{
    m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

int32_t LightRenderData::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetLevels().empty())
        return 0;
    return quality->GetCurrent().shadowResolution;
}

int32_t LightRenderData::GetBakeModeFlags() const
{
    if (m_Type == kLightArea)
        return kLightmappingMaskBaked;
    return m_BakingOutput.lightmappingMask != 0 ? m_BakingOutput.lightmappingMask : kLightmappingMaskRealtime;
}

void LightRenderData::UpdateSpotTerms()
{
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * kPi;
    m_SpotCotangent = std::cos(half) / std::sin(half);
    m_SpotInverseCosine = 1.0f / std::cos(half);
}

float LightRenderData::GetAreaLightRange() const
{
    // Below the intensity at which the reach is zero the root has no value: nothing is reached.
    const float reach = m_Intensity / 0.005f - 1.0f;
    if (!(reach > 0.0f))
        return 0.0f;
    return 0.5f * std::max(m_AreaSize.x, m_AreaSize.y) * std::sqrt(reach);
}

void LightRenderData::UpdateDerivedValues()
{
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const float intensity = m_Intensity;
    if (graphics != nullptr && graphics->GetLightsUseLinearIntensity())
    {
        ColorRGBA tint(1.0f, 1.0f, 1.0f, 1.0f);
        if (m_UseColorTemperature && graphics->GetLightsUseColorTemperature())
            tint = ColorTemperatureToRGB(m_ColorTemperature);
        m_FinalColor = ColorRGBA(GammaToLinearSpace(m_Color.r) * tint.r * intensity,
                                 GammaToLinearSpace(m_Color.g) * tint.g * intensity,
                                 GammaToLinearSpace(m_Color.b) * tint.b * intensity, m_Color.a * tint.a * intensity);
    }
    else
    {
        m_FinalColor = ColorRGBA(GammaToLinearSpace(m_Color.r * intensity), GammaToLinearSpace(m_Color.g * intensity),
                                 GammaToLinearSpace(m_Color.b * intensity), m_Color.a * intensity);
    }
    UpdateSpotTerms();
    FillRenderRecord();
    m_AreaLightRange = GetAreaLightRange();
}

void LightRenderData::FillRenderRecord()
{
    LightRenderRecord& record = m_RenderRecord;
    if (m_Type < kLightSpot || m_Type > kLightArea)
        LogMessage("Unsupported light type", 0, "", 0, kLogModeError, m_Owner);
    const Vector3f position(m_LocalToWorld[12], m_LocalToWorld[13], m_LocalToWorld[14]);
    const Vector3f forward = m_LocalToWorld.GetAxisZ();
    if (m_Type == kLightDirectional)
        record.positionOrDirection = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    else
        record.positionOrDirection = Vector4f(position.x, position.y, position.z, 1.0f);
    record.direction = Vector4f(forward.x, forward.y, forward.z, 1.0f);
    record.color = m_FinalColor;
    if (GetActiveColorSpace() != kLinearColorSpace)
    {
        record.color.r = LinearToGammaSpace(m_FinalColor.r);
        record.color.g = LinearToGammaSpace(m_FinalColor.g);
        record.color.b = LinearToGammaSpace(m_FinalColor.b);
    }
    record.range = m_Range;
    record.attenuation = m_Range > 0.0f ? 25.0f / (m_Range * m_Range) : 0.0f;
    record.spotAngle = m_Type == kLightSpot ? m_SpotAngle : -1.0f;
    record.type = m_Type;
}
