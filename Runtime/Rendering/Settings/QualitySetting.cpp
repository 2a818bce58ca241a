#include "Runtime/Rendering/Settings/QualitySetting.h"

#include <algorithm>

namespace
{
constexpr float kSmallestLodBias = 0.01f;

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4: 3 goes down to 2.
int32_t OneTwoOrFour(int32_t value)
{
    if (value <= 1)
        return 1;
    if (value == 3)
        return 2;
    return std::min(value, 4);
}
} // namespace

void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = Clamp(shadows, 0, 2);
    shadowResolution = Clamp(shadowResolution, 0, 3);
    shadowProjection = Clamp(shadowProjection, 0, 1);
    shadowCascades = OneTwoOrFour(shadowCascades);
    if (antiAliasing <= 1)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    blendWeights = OneTwoOrFour(blendWeights);
    textureQuality = Clamp(textureQuality, 0, 10);
    anisotropicTextures = Clamp(anisotropicTextures, 0, 2);
    vSyncCount = Clamp(vSyncCount, 0, 2);
    maximumLODLevel = Clamp(maximumLODLevel, 0, 7);
    // Written as a negated test so that NaN is replaced too.
    if (!(lodBias > kSmallestLodBias))
        lodBias = kSmallestLodBias;
}

void BuildDefaultQualityLevels(QualitySetting (&levels)[QualitySetting::kDefaultLevelCount])
{
    struct Level
    {
        const char* name;
        int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
        float shadowDistance;
        int32_t shadowmaskMode, blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
        bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
        float lodBias;
        int32_t particleRaycastBudget;
    };
    static const Level kLevels[QualitySetting::kDefaultLevelCount - 1] = {
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    const QualitySetting defaults;
    for (QualitySetting& level : levels)
        level = defaults;
    for (int32_t i = 1; i < QualitySetting::kDefaultLevelCount; ++i)
    {
        const Level& source = kLevels[i - 1];
        QualitySetting& level = levels[i];
        level.name = source.name;
        level.pixelLightCount = source.pixelLightCount;
        level.shadows = source.shadows;
        level.shadowResolution = source.shadowResolution;
        level.shadowCascades = source.shadowCascades;
        level.shadowDistance = source.shadowDistance;
        level.shadowmaskMode = source.shadowmaskMode;
        level.blendWeights = source.blendWeights;
        level.textureQuality = source.textureQuality;
        level.anisotropicTextures = source.anisotropicTextures;
        level.antiAliasing = source.antiAliasing;
        level.vSyncCount = source.vSyncCount;
        level.softParticles = source.softParticles;
        level.softVegetation = source.softVegetation;
        level.realtimeReflectionProbes = source.realtimeReflectionProbes;
        level.billboardsFaceCameraPosition = source.billboardsFaceCameraPosition;
        level.lodBias = source.lodBias;
        level.particleRaycastBudget = source.particleRaycastBudget;
    }
}
