#pragma once

// One named quality level: shadows, light and texture limits, anti-aliasing, vertical sync, LOD limits,
// particle and upload budgets. The quality settings keep a list of these and the current index; the other
// systems read the current record's fields.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Math/Vector/Vector3f.h"

#include <cstdint>

struct QualitySetting
{
    static constexpr int32_t kDefaultLevelCount = 6;
    // Meta flag of the soft-vegetation field's node.
    static constexpr uint32_t kSoftVegetationMetaFlag = 1;

    EngineString name{"Very Low"};
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    QualitySetting() = default;

    // Keeps every field in its range (the manager runs it over its whole list).
    void CheckConsistency();

    static const char* GetSerializedTypeName() { return "QualitySetting"; }
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
};

// "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
void BuildDefaultQualityLevels(QualitySetting (&levels)[QualitySetting::kDefaultLevelCount]);

template <class TransferFunction>
void QualitySetting::Serialize(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationMetaFlag);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    // Records of version 1 and older stored vertical sync as a flag; it wins over a stored count.
    if (transfer.IsOldVersion(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        if (transfer.DidReadLastField())
            vSyncCount = syncToVBL ? 1 : 0;
    }
    transfer.Align();
}
