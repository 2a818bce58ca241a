#include "Runtime/Rendering/Settings/GraphicsSettings.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Rendering/Lighting/Light.h"

TypeRecord GraphicsSettings::s_Type;

namespace
{
GraphicsSettingsHooks s_Hooks;

// Stored versions up to this one had no light flags.
constexpr int32_t kLastVersionWithoutLightFlags = 10;

// A fixed_bitset of one 32-bit word: stored as a count and the words. A reader takes exactly one stored
// word; any other count is consumed (bounded by the bytes left) and leaves the bits unchanged.
template <class TransferFunction>
void TransferDefineBits(TransferFunction& transfer, uint32_t& bits, const char* name)
{
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField(name, "fixed_bitset", &bits, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        uint32_t word = 0;
        transfer.Transfer(word, "data");
        transfer.EndArray();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(1);
        transfer.Transfer(bits, "data");
        transfer.Align();
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField(name, "fixed_bitset", nullptr, true) == kFieldNotFound)
            return;
        dynamic_array<uint32_t> words(kLabelTempAlloc);
        transfer.TransferArray(words);
        transfer.EndField();
        if (words.size() == 1)
            bits = words[0];
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // The plain readers refuse a count the bytes left cannot hold and leave the words empty.
        dynamic_array<uint32_t> words(kLabelTempAlloc);
        transfer.Transfer(words, name);
        if (words.size() == 1)
            bits = words[0];
    }
}
} // namespace

template <class TransferFunction>
void PlatformShaderDefines::Serialize(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    TransferDefineBits(transfer, defines[0], "defines_Tier1");
    TransferDefineBits(transfer, defines[1], "defines_Tier2");
    TransferDefineBits(transfer, defines[2], "defines_Tier3");
    transfer.Align();
}

void SetGraphicsSettingsHooks(const GraphicsSettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const GraphicsSettingsHooks& GetGraphicsSettingsHooks()
{
    return s_Hooks;
}

void BuiltinShaderSettings::UpdateMaterial(Object*& material, int32_t minimumPasses) const
{
    if (m_Shader.IsNull())
        return;
    Object* shader = PPtrDereference(m_Shader);
    if (shader == nullptr || s_Hooks.activeSubShaderPassCount == nullptr)
        return;
    int32_t passes = s_Hooks.activeSubShaderPassCount(*shader);
    if (passes < 0 || passes < minimumPasses)
    {
        LogMessage(
            FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str(), 0,
            "", 0, kLogModeError, shader->GetInstanceID());
        return;
    }
    if (material == nullptr)
    {
        if (s_Hooks.createMaterialForShader != nullptr)
            material = s_Hooks.createMaterialForShader(*shader, kMaterialHideFlags);
        return;
    }
    if (s_Hooks.getMaterialShader != nullptr && s_Hooks.setMaterialShader != nullptr &&
        s_Hooks.getMaterialShader(*material) != shader)
        s_Hooks.setMaterialShader(*material, *shader);
}

GraphicsSettings::GraphicsSettings(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

void GraphicsSettings::RegisterClass()
{
    TypeRegistration registration =
        MakeCoreClassRegistrationOf<GraphicsSettings>("GraphicsSettings", CoreClassFactory::Default);
    registration.initializeClass = &GraphicsSettings::InitializeClass;
    registration.cleanupClass = &GraphicsSettings::CleanupClass;
    ClassRegistry::RegisterType(registration);
}

void GraphicsSettings::InitializeClass()
{
    if (s_Hooks.createRenderManager != nullptr)
        s_Hooks.createRenderManager();
}

void GraphicsSettings::CleanupClass()
{
    if (s_Hooks.destroyRenderManager != nullptr)
        s_Hooks.destroyRenderManager();
}

void GraphicsSettings::ResetWithUserCallback()
{
    for (BuiltinShaderSettings& settings : m_BuiltinShaders)
        settings.m_Mode = 1;
    // The memory stays for the next load.
    m_PreloadedShaders.resize_uninitialized(0);
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t kind)
{
    if (kind < kBuiltinShaderDeferredReflections || kind > kBuiltinShaderLensFlare)
        kind = kBuiltinShaderDeferred;
    return m_BuiltinShaders[kind];
}

void InvokeCleanupRenderPipeline()
{
    if (s_Hooks.cleanupRenderPipeline != nullptr)
        s_Hooks.cleanupRenderPipeline();
}

void GraphicsSettings::SetRenderPipeline(PPtr<MonoBehaviourReferenceClass> pipeline)
{
    if (!m_CustomRenderPipeline.IsNull() && PPtrDereference(m_CustomRenderPipeline) != nullptr)
        InvokeCleanupRenderPipeline();
    m_CustomRenderPipeline = pipeline;
}

void GraphicsSettings::SetLightsUseLinearIntensity(bool enabled)
{
    if (m_LightsUseLinearIntensity == enabled)
        return;
    m_LightsUseLinearIntensity = enabled;
    RefreshAllLights();
}

void GraphicsSettings::SetLightsUseColorTemperature(bool enabled)
{
    if (m_LightsUseColorTemperature == enabled)
        return;
    m_LightsUseColorTemperature = enabled;
    RefreshAllLights();
}

void GraphicsSettings::ApplySettings()
{
    WarmUpPreloadedShaders();
    SelectPlatformShaderDefines();
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollectionReferenceClass>& reference : m_PreloadedShaders)
    {
        if (reference.IsNull())
            continue;
        Object* collection = PPtrDereference(reference);
        if (collection != nullptr && s_Hooks.warmUpShaderVariantCollection != nullptr)
            s_Hooks.warmUpShaderVariantCollection(*collection);
    }
}

void GraphicsSettings::SelectPlatformShaderDefines()
{
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr || s_Hooks.shaderPlatformForRenderer == nullptr)
        return;
    int32_t platform = s_Hooks.shaderPlatformForRenderer(device->GetRendererId());
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
    {
        if (entry.shaderPlatform == platform)
        {
            m_CurrentDefines = entry;
            return;
        }
    }
}

template <class TransferFunction>
void GraphicsSettings::Serialize(TransferFunction& transfer)
{
    GlobalGameManager::Serialize(transfer);
    transfer.SetVersion(12);
    // Stored in this order, which is not the order of the kinds' numbers.
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderDeferred], "m_Deferred");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderDeferredReflections], "m_DeferredReflections");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderScreenSpaceShadows], "m_ScreenSpaceShadows");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderLegacyDeferred], "m_LegacyDeferred");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderDepthNormals], "m_DepthNormals");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderMotionVectors], "m_MotionVectors");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderLightHalo], "m_LightHalo");
    transfer.Transfer(m_BuiltinShaders[kBuiltinShaderLensFlare], "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", kTypeTreeMetaCompactValue);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    TransferVector(transfer, m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler",
                   PlatformShaderDefines::kStoredSize);
    if constexpr (TransferFunction::kIsReading)
    {
        // A flag read with another value than the current one refreshes every light; an absent one
        // keeps the current value.
        bool linearIntensity = m_LightsUseLinearIntensity;
        bool colorTemperature = m_LightsUseColorTemperature;
        transfer.Transfer(linearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(colorTemperature, "m_LightsUseColorTemperature");
        if (transfer.IsOldVersion(kLastVersionWithoutLightFlags))
        {
            // Whatever such data holds, without refreshing the lights by values that do not stay.
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
        else
        {
            SetLightsUseLinearIntensity(linearIntensity);
            SetLightsUseColorTemperature(colorTemperature);
        }
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(GraphicsSettings)
