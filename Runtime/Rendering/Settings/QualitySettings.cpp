#include "Runtime/Rendering/Settings/QualitySettings.h"

#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <algorithm>
#include <cstring>

TypeRecord QualitySettings::s_Type;

namespace
{
QualitySettingsHooks s_Hooks;

constexpr int32_t kHighLevel = 3;
constexpr int32_t kUltraLevel = 5;
// A stored record holds at least its name's length word and 96 bytes of fields.
constexpr uint64_t kMinimumStoredLevelSize = 100;

// The fields of the quality levels before they had free names, lowest first.
constexpr const char* kOldLevelFields[QualitySetting::kDefaultLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                             "Good",    "Beautiful", "Fantastic"};
constexpr const char* kLevelNames[QualitySetting::kDefaultLevelCount] = {"Very Low", "Low",       "Medium",
                                                                         "High",     "Very High", "Ultra"};

int32_t ClampIndex(int32_t index, size_t count)
{
    if (index < 0 || count == 0)
        return 0;
    return std::min(index, int32_t(count) - 1);
}

template <typename T>
T ClampValue(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    return s_Hooks;
}

QualitySettings::QualitySettings(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

void QualitySettings::RegisterClass()
{
    RegisterCoreClassOf<QualitySettings>("QualitySettings", CoreClassFactory::Default);
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    QualitySetting levels[QualitySetting::kDefaultLevelCount];
    BuildDefaultQualityLevels(levels);
    m_QualitySettings.assign(std::begin(levels), std::end(levels));
    m_CurrentQuality = kUltraLevel;
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[QualitySetting::kDefaultLevelCount];
        BuildDefaultQualityLevels(levels);
        m_QualitySettings.push_back(levels[kHighLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    m_CurrentQuality = ClampIndex(m_CurrentQuality, m_QualitySettings.size());
}

QualitySetting& QualitySettings::Current()
{
    if (m_QualitySettings.empty())
        CheckConsistency();
    return m_QualitySettings[uint32_t(m_CurrentQuality)];
}

void QualitySettings::AwakeAfterLoad(int32_t mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    if (m_QualitySettings.empty())
        CheckConsistency();
    int32_t preferred = m_CurrentQuality;
    if (s_Hooks.getPreferenceInt != nullptr)
        preferred = s_Hooks.getPreferenceInt(kGraphicsQualityPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = ClampIndex(preferred, m_QualitySettings.size());
    ApplySettings(-1, false);
}

void QualitySettings::SetCurrentIndex(int32_t level, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        CheckConsistency();
    int32_t previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(level, m_QualitySettings.size());
    if (s_Hooks.setPreferenceInt != nullptr)
        s_Hooks.setPreferenceInt(kGraphicsQualityPreferenceKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

bool QualitySettings::SetCurrentIndexByName(const EngineString& name, bool applyExpensiveChanges)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        const EngineString& levelName = m_QualitySettings[i].name;
        if (levelName.size() == name.size() && std::memcmp(levelName.c_str(), name.c_str(), name.size()) == 0)
        {
            SetCurrentIndex(int32_t(i), applyExpensiveChanges);
            return true;
        }
    }
    return false;
}

void QualitySettings::ApplySettings(int32_t previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = Current();
    if (s_Hooks.setAnisotropicMode != nullptr)
        s_Hooks.setAnisotropicMode(level.anisotropicTextures);
    if (s_Hooks.setMasterTextureLimit != nullptr)
        s_Hooks.setMasterTextureLimit(level.textureQuality, true);
    if (s_Hooks.setLODBias != nullptr)
        s_Hooks.setLODBias(level.lodBias);
    if (s_Hooks.setMaximumLODLevel != nullptr)
        s_Hooks.setMaximumLODLevel(std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
    if (!applyExpensiveChanges)
        return;
    // An index naming no level (callers pass -1 without expensive changes) cannot be compared against.
    if (previousIndex < 0 || size_t(previousIndex) >= m_QualitySettings.size())
        return;
    const QualitySetting& previous = m_QualitySettings[uint32_t(previousIndex)];
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        RefreshScreenBuffers();
}

void QualitySettings::RefreshScreenBuffers()
{
    if (s_Hooks.reapplyScreenResolution != nullptr)
        s_Hooks.reapplyScreenResolution();
    if (s_Hooks.requestVRBufferRecreation != nullptr)
        s_Hooks.requestVRBufferRecreation();
}

std::vector<EngineString> QualitySettings::GetQualitySettingNames() const
{
    std::vector<EngineString> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

template <typename T>
void QualitySettings::SetAndApply(T QualitySetting::*field, T value)
{
    QualitySetting& level = Current();
    if (level.*field == value)
        return;
    level.*field = value;
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetPixelLightCount(int32_t count)
{
    Current().pixelLightCount = count;
}

void QualitySettings::SetShadows(int32_t shadows)
{
    Current().shadows = ClampValue(shadows, 0, 2);
}

void QualitySettings::SetShadowResolution(int32_t resolution)
{
    Current().shadowResolution = ClampValue(resolution, 0, 3);
}

void QualitySettings::SetShadowProjection(int32_t projection)
{
    Current().shadowProjection = ClampValue(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int32_t cascades)
{
    if (cascades <= 0)
        cascades = 1;
    else if (cascades == 3)
        cascades = 2;
    else if (cascades > 4)
        cascades = 4;
    Current().shadowCascades = cascades;
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowNearPlaneOffset(float offset)
{
    Current().shadowNearPlaneOffset = std::max(offset, 0.0f);
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    Current().shadowCascade2Split = ClampValue(split, 0.0f, 1.0f);
}

void QualitySettings::SetShadowCascade4Split(Vector3f& splits)
{
    splits.x = ClampValue(splits.x, 0.0f, 1.0f);
    splits.y = ClampValue(splits.y, 0.0f, 1.0f);
    splits.z = ClampValue(splits.z, 0.0f, 1.0f);
    Current().shadowCascade4Split = splits;
}

void QualitySettings::SetShadowmaskMode(int32_t mode)
{
    Current().shadowmaskMode = ClampValue(mode, 0, 1);
}

void QualitySettings::SetSoftParticles(bool enabled)
{
    Current().softParticles = enabled;
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    Current().softVegetation = enabled;
}

void QualitySettings::SetRealtimeReflectionProbes(bool enabled)
{
    Current().realtimeReflectionProbes = enabled;
}

void QualitySettings::SetBillboardsFaceCameraPosition(bool enabled)
{
    Current().billboardsFaceCameraPosition = enabled;
}

void QualitySettings::SetVSyncCount(int32_t count)
{
    QualitySetting& level = Current();
    if (level.vSyncCount == count)
        return;
    level.vSyncCount = count;
    CheckConsistency();
    RefreshScreenBuffers();
}

void QualitySettings::SetAntiAliasing(int32_t samples)
{
    QualitySetting& level = Current();
    if (level.antiAliasing == samples)
        return;
    level.antiAliasing = samples;
    CheckConsistency();
}

void QualitySettings::SetAnisotropicFiltering(int32_t mode)
{
    SetAndApply(&QualitySetting::anisotropicTextures, mode);
}

void QualitySettings::SetLODBias(float bias)
{
    SetAndApply(&QualitySetting::lodBias, bias);
}

void QualitySettings::SetMaximumLODLevel(int32_t level)
{
    SetAndApply(&QualitySetting::maximumLODLevel, level);
}

void QualitySettings::SetParticleRaycastBudget(int32_t budget)
{
    SetAndApply(&QualitySetting::particleRaycastBudget, budget);
}

void QualitySettings::SetBlendWeights(int32_t weights)
{
    SetAndApply(&QualitySetting::blendWeights, weights);
}

void QualitySettings::SetMasterTextureLimit(int32_t limit)
{
    SetAndApply(&QualitySetting::textureQuality, limit);
}

void QualitySettings::SetAsyncUploadTimeSlice(int32_t slice)
{
    Current().asyncUploadTimeSlice = ClampValue(slice, 1, 33);
}

void QualitySettings::SetAsyncUploadBufferSize(int32_t size)
{
    Current().asyncUploadBufferSize = ClampValue(size, 2, 512);
}

void QualitySettings::SetResolutionScalingFixedDPIFactor(float factor)
{
    Current().resolutionScalingFixedDPIFactor = ClampValue(factor, 0.1f, 10.0f);
}

template <class TransferFunction>
void QualitySettings::Serialize(TransferFunction& transfer)
{
    GlobalGameManager::Serialize(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    TransferVector(transfer, m_QualitySettings, "m_QualitySettings", kMinimumStoredLevelSize);
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsOldVersion(4))
        {
            int32_t standalone = kHighLevel;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            m_CurrentQuality = standalone;
            if (m_QualitySettings.size() == size_t(QualitySetting::kDefaultLevelCount))
            {
                for (int32_t i = 0; i < QualitySetting::kDefaultLevelCount; ++i)
                    m_QualitySettings[uint32_t(i)].name = kLevelNames[i];
            }
        }
        if (transfer.IsOldVersion(3))
        {
            QualitySetting levels[QualitySetting::kDefaultLevelCount];
            BuildDefaultQualityLevels(levels);
            for (int32_t i = 0; i < QualitySetting::kDefaultLevelCount; ++i)
                transfer.Transfer(levels[i], kOldLevelFields[i]);
            if (transfer.IsOldVersion(2))
            {
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            }
            m_QualitySettings.assign(std::begin(levels), std::end(levels));
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(QualitySettings)

float GetQualityShadowDistance()
{
    return GetQualitySettings().GetCurrent().shadowDistance;
}
