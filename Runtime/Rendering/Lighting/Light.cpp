#include "Runtime/Rendering/Lighting/Light.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Math/Color/ColorUtility.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Rendering/Lighting/LightManager.h"
#include "Runtime/Rendering/Lighting/LightingHooks.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

TypeRecord Light::s_Type;

namespace
{
LightingHooks s_Hooks;

// The light's shader colour as halos and flares take it: gamma space whatever the project's space.
ColorRGBA GammaShaderColor(const LightRenderData& data)
{
    ColorRGBA color = data.m_RenderRecord.color;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    return color;
}
} // namespace

void SetLightingHooks(const LightingHooks& hooks)
{
    s_Hooks = hooks;
}

const LightingHooks& GetLightingHooks()
{
    return s_Hooks;
}

Light::Light(MemoryLabel label, CreationMode mode)
    : Behaviour(label, mode), m_RenderData(LightRenderData::Create(label))
{
}

Light::~Light()
{
    // A light deleted without its clean-up still lets go of its record.
    if (m_RenderData != nullptr)
        m_RenderData->Release();
}

void Light::RegisterClass()
{
    TypeRegistration registration = MakeCoreClassRegistrationOf<Light>("Light", CoreClassFactory::Default);
    registration.initializeClass = &Light::InitializeClass;
    registration.cleanupClass = &Light::CleanupClass;
    ClassRegistry::RegisterType(registration);
}

void Light::InitializeClass()
{
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterFieldRename("Light", "m_Color", "m_ColorFilter");
    // The animated-property table joins the animation module once that module exists.
}

void Light::CleanupClass() {}

void Light::Reset()
{
    Behaviour::Reset();
    GetWritableRenderData().Reset();
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    GetWritableRenderData().CheckConsistency();
}

bool Light::IsAddedState()
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActive();
}

Transform* Light::GetLightTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    TransformBase* transform = gameObject->GetTransform();
    if (transform == nullptr || !transform->GetType()->IsDerivedFrom(Transform::s_Type))
        return nullptr;
    return static_cast<Transform*>(transform);
}

void Light::AwakeAfterLoad(int32_t mode)
{
    Behaviour::AwakeAfterLoad(mode);
    GetWritableRenderData().m_Owner = GetInstanceID();
    if ((mode & 1) == 0 && IsAddedState())
    {
        if (Transform* transform = GetLightTransform())
            GetWritableRenderData().SetTransform(*transform);
    }
    RefreshRenderState();
}

void Light::CleanupBeforeDelete()
{
    Behaviour::CleanupBeforeDelete();
    if (m_RenderData == nullptr)
        return;
    // Emptied in place: render work still holding the record must not run the buffers any more.
    m_RenderData->RemoveAllCommandBuffers();
    m_RenderData->Release();
    m_RenderData = nullptr;
}

void Light::AddToUpdateLists()
{
    if (Transform* transform = GetLightTransform())
        GetWritableRenderData().SetTransform(*transform);
    if (LightManager* manager = GetLightManager())
        manager->AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromUpdateLists()
{
    if (IsLinked())
    {
        if (LightManager* manager = GetLightManager())
            manager->RemoveLight(*this);
    }
    if (m_HaloHandle != 0)
    {
        if (s_Hooks.deleteHalo != nullptr)
            s_Hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (s_Hooks.disableFlare != nullptr)
            s_Hooks.disableFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

LightRenderData& Light::GetWritableRenderData()
{
    if (m_RenderData->GetRefCount() != 1)
        UnshareRenderData();
    return *m_RenderData;
}

void Light::UnshareRenderData()
{
    LightRenderData* clone = LightRenderData::Clone(*m_RenderData);
    // Every other holder may have let go meanwhile; then this release frees the old record.
    m_RenderData->Release();
    m_RenderData = clone;
}

void Light::SetType(int32_t type)
{
    LightRenderData& data = GetWritableRenderData();
    data.m_Type = type;
    if (type == kLightArea)
        data.m_Lightmapping = 2;
    RefreshRenderState();
}

void Light::SetColor(const ColorRGBA& color)
{
    GetWritableRenderData().m_Color = color;
    RefreshRenderState();
}

void Light::SetIntensity(float intensity)
{
    GetWritableRenderData().m_Intensity = std::max(0.0f, intensity);
    RefreshRenderState();
}

void Light::SetCookie(Object* texture)
{
    if (InstanceIdToObjectWithLoad(m_RenderData->m_Cookie) == texture)
        return;
    GetWritableRenderData().SetCookie(texture != nullptr ? texture->GetInstanceID() : 0);
    CheckConsistency();
    RefreshRenderState();
}

void Light::SetFlare(Object* flare)
{
    const InstanceID id = flare != nullptr ? flare->GetInstanceID() : 0;
    if (id == m_Flare)
        return;
    m_Flare = id;
    if (IsAddedState())
        UpdateFlare();
}

void Light::SetShadowType(int32_t type)
{
    GetWritableRenderData().m_Shadows.m_Type = type;
}

void Light::SetAlreadyLightmapped(bool lightmapped)
{
    LightBakingOutput& output = GetWritableRenderData().m_BakingOutput;
    output.probeOcclusionLightIndex = -1;
    output.occlusionMaskChannel = -1;
    output.lightmappingMask = lightmapped ? kLightmappingMaskBaked : 0;
}

bool Light::AddCommandBuffer(int32_t event, CountedCommandBuffer* buffer, uint32_t mask)
{
    if (buffer == nullptr)
    {
        LogMessage("null CommandBuffer passed to Light.AddCommandBuffer", 0, "", 0, kLogModeError, GetInstanceID());
        return false;
    }
    if (event < 0 || uint32_t(event) >= kLightEventCount)
    {
        LogMessage(FormatString("Light event %d passed to Light.AddCommandBuffer is outside 0 to %u", event,
                                kLightEventCount - 1)
                       .c_str(),
                   0, "", 0, kLogModeError, GetInstanceID());
        return false;
    }
    GetWritableRenderData().GetCommandBuffers().AddCommandBuffer(uint32_t(event), *buffer, mask);
    return true;
}

void Light::RefreshRenderState()
{
    LightRenderData& data = GetWritableRenderData();
    data.m_CookiePresent = InstanceIdToObjectWithLoad(data.m_Cookie) != nullptr;
    data.UpdateDerivedValues();
    UpdateHalo();
    UpdateFlare();
}

void Light::UpdateHalo()
{
    GameObject* gameObject = GetGameObjectPtr();
    RenderSettingsLighting settings;
    const bool haveSettings =
        s_Hooks.getRenderSettingsLighting != nullptr && s_Hooks.getRenderSettingsLighting(settings);
    Transform* transform = GetLightTransform();
    if (!m_RenderData->m_DrawHalo || !IsAddedState() || !haveSettings || transform == nullptr)
    {
        if (m_HaloHandle != 0)
        {
            if (s_Hooks.deleteHalo != nullptr)
                s_Hooks.deleteHalo(m_HaloHandle);
            m_HaloHandle = 0;
        }
        return;
    }
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = s_Hooks.addHalo != nullptr ? s_Hooks.addHalo() : 0;
        if (m_HaloHandle == 0)
            return;
    }
    const LightRenderData& data = *m_RenderData;
    ColorRGBA color = GammaShaderColor(data);
    // The strength scales the colour in gamma space in both colour spaces.
    const float scale = LinearToGammaSpace(settings.haloStrength);
    const uint32_t packed =
        ColorRGBA32(ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale)).AsUInt32();
    const float reach = data.m_Type == kLightArea ? std::max(data.m_AreaSize.x, data.m_AreaSize.y) : data.m_Range;
    const uint32_t layers = 1u << (gameObject->GetLayer() & 31u);
    if (s_Hooks.updateHalo != nullptr)
        s_Hooks.updateHalo(m_HaloHandle, *transform, packed, settings.haloStrength * reach, layers);
}

void Light::UpdateFlare()
{
    RenderSettingsLighting settings;
    const bool haveSettings =
        s_Hooks.getRenderSettingsLighting != nullptr && s_Hooks.getRenderSettingsLighting(settings);
    Transform* transform = GetLightTransform();
    if (m_Flare == 0 || InstanceIdToObjectWithLoad(m_Flare) == nullptr || !IsAddedState() || !haveSettings ||
        transform == nullptr)
    {
        if (m_FlareHandle != -1)
        {
            if (s_Hooks.disableFlare != nullptr)
                s_Hooks.disableFlare(m_FlareHandle);
            m_FlareHandle = -1;
        }
        return;
    }
    UpdateLightIfTransformChanged(*this);
    if (m_FlareHandle == -1)
    {
        if (s_Hooks.addFlare == nullptr)
            return;
        m_FlareHandle = s_Hooks.addFlare();
    }
    const LightRenderData& data = *m_RenderData;
    const uint32_t layers = 1u << (GetGameObjectPtr()->GetLayer() & 31u);
    if (s_Hooks.updateFlare != nullptr)
        s_Hooks.updateFlare(m_FlareHandle, m_Flare, *transform, data.m_Type == kLightDirectional,
                            settings.flareStrength, GammaShaderColor(data), settings.flareFadeSpeed, layers,
                            kFlareIgnoreLayers);
}

void Light::UpdateTransform()
{
    LightRenderData& data = GetWritableRenderData();
    if (Transform* transform = GetLightTransform())
        data.SetTransform(*transform);
    data.UpdateDerivedValues();
}

void RefreshAllLights()
{
    dynamic_array<Object*> lights(kLabelTempAlloc);
    Object::FindObjectsOfType(Light::s_Type, lights, false);
    for (Object* light : lights)
        static_cast<Light*>(light)->RefreshRenderState();
}
