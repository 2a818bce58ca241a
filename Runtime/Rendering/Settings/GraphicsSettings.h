#pragma once

// The project's graphics choices, the global manager of slot 6: the shader of each built-in rendering
// feature (or the feature off), the shaders and variant collections every build carries, the sprites'
// default material, the scripted render pipeline asset, the transparency sort rule, three tiers of
// rendering options, the built-in shader defines per shader platform and tier, and the two switches of
// light colour handling. Loaded before the graphics device exists; ApplySettings runs once it does.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Settings/AssetReferenceClasses.h"

#include <cstdint>

// What the graphics settings ask of systems above this library. Each entry may be null: the step that
// needs it is then skipped (UpdateMaterial leaves the caller's material, no shader platform matches).
// Several libraries fill entries: each takes the current table, sets its own entries and sets it back.
struct GraphicsSettingsHooks
{
    // The class hooks: the render manager lives exactly as long as the class is registered.
    void (*createRenderManager)() = nullptr;
    void (*destroyRenderManager)() = nullptr;
    // The shader platform a renderer's programs are compiled for.
    int32_t (*shaderPlatformForRenderer)(int32_t renderer) = nullptr;
    // Warms a variant collection up (nothing for one already warmed up).
    void (*warmUpShaderVariantCollection)(Object& collection) = nullptr;
    // The managed pipeline clean-up; installed together with the scripting runtime, so that it runs only
    // while the scripting manager exists. Managed exceptions are logged by the hook.
    void (*cleanupRenderPipeline)() = nullptr;
    // Passes of the shader's active subshader; -1 when it has no subshader.
    int32_t (*activeSubShaderPassCount)(Object& shader) = nullptr;
    // A new material for the shader with the hide flags.
    Object* (*createMaterialForShader)(Object& shader, uint32_t hideFlags) = nullptr;
    Object* (*getMaterialShader)(Object& material) = nullptr;
    void (*setMaterialShader)(Object& material, Object& shader) = nullptr;
};
void SetGraphicsSettingsHooks(const GraphicsSettingsHooks& hooks);
const GraphicsSettingsHooks& GetGraphicsSettingsHooks();

enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

struct BuiltinShaderSettings
{
    // Hide flags of the materials UpdateMaterial makes.
    static constexpr uint32_t kMaterialHideFlags = 61;

    PPtr<ShaderReferenceClass> m_Shader;
    // 0 switches the feature off; every other value leaves it on.
    int32_t m_Mode = 1;

    // Keeps the caller's material in step with m_Shader: made on first use, re-targeted when its shader
    // differs. A shader with fewer passes than minimumPasses is refused with an error and the material
    // left as it was.
    void UpdateMaterial(Object*& material, int32_t minimumPasses) const;

    static const char* GetSerializedTypeName() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetSerializedTypeName() { return "TierGraphicsSettings"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
        transfer.Transfer(enableLPPV, "enableLPPV");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};
static_assert(sizeof(TierGraphicsSettings) == 16, "a tier record takes 16 bytes on disk");

// Bit n of a tier's word: built-in shader define n is on for that tier.
struct PlatformShaderDefines
{
    static constexpr uint32_t kTierCount = 3;
    // A stored entry: the platform, then per tier a count and its one word.
    static constexpr uint64_t kStoredSize = 28;

    int32_t shaderPlatform = 0;
    uint32_t defines[kTierCount] = {};

    static const char* GetSerializedTypeName() { return "PlatformShaderDefines"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kBuiltinShaderCount = 8;

    GraphicsSettings(MemoryLabel label, CreationMode mode);
    ~GraphicsSettings() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    // Modes back to 1 (shader references stay), no preloaded collections, zero tiers, the default sort
    // rule and both light flags off; always-included shaders, sprite material, pipeline and defines stay.
    void ResetWithUserCallback() override;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // Graphics start: warm the preloaded collections up, then take the defines of the device's platform.
    void ApplySettings();
    void WarmUpPreloadedShaders();
    void SelectPlatformShaderDefines();

    // Any kind outside 1 to 7 gives the Deferred record.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t kind);

    PPtr<MonoBehaviourReferenceClass> GetRenderPipeline() const { return m_CustomRenderPipeline; }
    // Runs the managed pipeline clean-up while the old asset still resolves, also when the same asset is
    // set again, then stores the reference.
    void SetRenderPipeline(PPtr<MonoBehaviourReferenceClass> pipeline);
    PPtr<MaterialReferenceClass> GetSpritesDefaultMaterial(bool none) const
    {
        return none ? PPtr<MaterialReferenceClass>() : m_SpritesDefaultMaterial;
    }
    void SetSpritesDefaultMaterial(PPtr<MaterialReferenceClass> material) { m_SpritesDefaultMaterial = material; }

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // A change refreshes every light.
    void SetLightsUseLinearIntensity(bool enabled);
    void SetLightsUseColorTemperature(bool enabled);

    // Tier 0 to 2, define 0 to 31: the current platform's bit; false before graphics start.
    bool HasShaderDefine(int32_t tier, int32_t define) const
    {
        return ((m_CurrentDefines.defines[tier] >> uint32_t(define)) & 1u) != 0;
    }
    const PlatformShaderDefines& GetCurrentShaderDefines() const { return m_CurrentDefines; }

    // Tier 0 reads m_TierSettings_Tier1, and so on.
    TierGraphicsSettings& GetTierSettings(int32_t tier) { return m_TierSettings[tier]; }
    dynamic_array<PPtr<ShaderReferenceClass>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    dynamic_array<PPtr<ShaderVariantCollectionReferenceClass>>& GetPreloadedShaders() { return m_PreloadedShaders; }
    dynamic_array<PlatformShaderDefines>& GetShaderDefinesPerShaderCompiler()
    {
        return m_ShaderDefinesPerShaderCompiler;
    }

    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};

private:
    // In the order of the kinds' numbers.
    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderCount];
    dynamic_array<PPtr<ShaderReferenceClass>> m_AlwaysIncludedShaders{kLabelRenderer};
    dynamic_array<PPtr<ShaderVariantCollectionReferenceClass>> m_PreloadedShaders{kLabelRenderer};
    PPtr<MaterialReferenceClass> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviourReferenceClass> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[PlatformShaderDefines::kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler{kLabelDynamicArray};
    PlatformShaderDefines m_CurrentDefines;
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// The managed pipeline clean-up alone, whenever the scripting side has installed it.
void InvokeCleanupRenderPipeline();

inline GraphicsSettings* GetGraphicsSettingsPtr()
{
    return GetManagerInSlot<GraphicsSettings>(kGraphicsSettingsSlot);
}
inline GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}
