#pragma once

// The project's quality levels and the current one, the global manager of slot 11. A few values are pushed
// into other systems when the level changes (texture limit, anisotropic filtering, LOD bias and maximum
// level) or, on request, into the screen (anti-aliasing and vertical sync); everything else is read from
// the current level by its users. The chosen level is remembered per user in the player preferences.
// Main thread only.

#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Rendering/Settings/QualitySetting.h"

#include <cstdint>
#include <vector>

// The preference key of the chosen level.
constexpr const char* kGraphicsQualityPreferenceKey = "VeltoGraphicsQuality";

// What the quality settings push into systems that live above this library. Each entry may be null: the
// push is then skipped (and a preference read answers its default).
struct QualitySettingsHooks
{
    int32_t (*getPreferenceInt)(const char* key, int32_t defaultValue) = nullptr;
    void (*setPreferenceInt)(const char* key, int32_t value) = nullptr;
    void (*setAnisotropicMode)(int32_t mode) = nullptr;
    // reapplyToLoadedTextures: every loaded texture takes the limit at once.
    void (*setMasterTextureLimit)(int32_t limit, bool reapplyToLoadedTextures) = nullptr;
    // Both run only while the LOD group manager exists; they return whether it did.
    bool (*setLODBias)(float bias) = nullptr;
    bool (*setMaximumLODLevel)(int32_t level) = nullptr;
    void (*reapplyScreenResolution)() = nullptr;
    // Null while there is no VR device.
    void (*requestVRBufferRecreation)() = nullptr;
};
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
const QualitySettingsHooks& GetQualitySettingsHooks();

class QualitySettings : public GlobalGameManager
{
public:
    using LevelList = std::vector<QualitySetting>;

    QualitySettings(MemoryLabel label, CreationMode mode);
    ~QualitySettings() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    static void RegisterClass();

    // The six default levels, "Ultra" current.
    void Reset() override;
    void AwakeAfterLoad(int32_t mode) override;
    // Gives an empty list the "High" level, keeps every level's fields in range and the index in the list.
    void CheckConsistency() override;

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    // A negative level selects 0, one past the list the last; the selection is stored in the preferences.
    void SetCurrentIndex(int32_t level, bool applyExpensiveChanges);
    // False (nothing changes) when no level has that exact name.
    bool SetCurrentIndexByName(const EngineString& name, bool applyExpensiveChanges);
    void IncreaseLevel(bool applyExpensiveChanges) { SetCurrentIndex(m_CurrentQuality + 1, applyExpensiveChanges); }
    void DecreaseLevel(bool applyExpensiveChanges) { SetCurrentIndex(m_CurrentQuality - 1, applyExpensiveChanges); }
    // Pushes the current level; previousIndex is read only with applyExpensiveChanges, to decide whether the
    // screen buffers must be rebuilt.
    void ApplySettings(int32_t previousIndex, bool applyExpensiveChanges);
    void RefreshScreenBuffers();
    std::vector<EngineString> GetQualitySettingNames() const;

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[uint32_t(m_CurrentQuality)]; }
    const LevelList& GetLevels() const { return m_QualitySettings; }
    LevelList& GetLevelsForEditing() { return m_QualitySettings; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int32_t level) { m_StrippedMaximumLODLevel = level; }

    // Setters on the current level.
    void SetPixelLightCount(int32_t count);
    void SetShadows(int32_t shadows);
    void SetShadowResolution(int32_t resolution);
    void SetShadowProjection(int32_t projection);
    void SetShadowCascades(int32_t cascades);
    void SetShadowDistance(float distance);
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    // Clamps the caller's vector too.
    void SetShadowCascade4Split(Vector3f& splits);
    void SetShadowmaskMode(int32_t mode);
    void SetSoftParticles(bool enabled);
    void SetSoftVegetation(bool enabled);
    void SetRealtimeReflectionProbes(bool enabled);
    void SetBillboardsFaceCameraPosition(bool enabled);
    void SetVSyncCount(int32_t count);
    void SetAntiAliasing(int32_t samples);
    void SetAnisotropicFiltering(int32_t mode);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int32_t level);
    void SetParticleRaycastBudget(int32_t budget);
    void SetBlendWeights(int32_t weights);
    void SetMasterTextureLimit(int32_t limit);
    void SetAsyncUploadTimeSlice(int32_t slice);
    void SetAsyncUploadBufferSize(int32_t size);
    void SetResolutionScalingFixedDPIFactor(float factor);

private:
    // The current level, after giving an empty list (data may leave one) its level.
    QualitySetting& Current();
    template <typename T>
    void SetAndApply(T QualitySetting::*field, T value);

    LevelList m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

inline QualitySettings* GetQualitySettingsPtr()
{
    return GetManagerInSlot<QualitySettings>(kQualitySettingsSlot);
}
inline QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}
float GetQualityShadowDistance();
