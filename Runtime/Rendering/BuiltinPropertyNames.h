#pragma once

// The fixed shader property names of the rendering modules (sprites, cameras, culling, lighting, render
// loops, lines and billboards, terrain, particles, canvas UI, VR displays, global illumination), one group
// per declaring module. Until those modules have folders of their own their names live here.

#include "Runtime/Shaders/PropertyNames/PropertyNameGroup.h"

// Sprites
namespace SpriteRenderDataNames
{
enum : uint32_t
{
    kRendererColor,
    kFlip,
    kCount
};
} // namespace SpriteRenderDataNames
extern PropertyNameGroup<SpriteRenderDataNames::kCount> g_SpriteRenderDataPropertyNames;

// Cameras (light rendering data)
namespace LightRenderDataNames
{
enum : uint32_t
{
    kLightTexture0,
    kCount
};
} // namespace LightRenderDataNames
extern PropertyNameGroup<LightRenderDataNames::kCount> g_LightRenderDataPropertyNames;

// Cameras (lens flares)
namespace LensFlaresNames
{
enum : uint32_t
{
    kFlareTexture,
    kCount
};
} // namespace LensFlaresNames
extern PropertyNameGroup<LensFlaresNames::kCount> g_LensFlaresPropertyNames;

// Cameras (render preparation)
namespace RenderPreparationNames
{
enum : uint32_t
{
    kMainTex,
    kTexel,
    kLevel,
    kScale,
    kRadius,
    kTexA,
    kTexB,
    kValue,
    kCount
};
} // namespace RenderPreparationNames
extern PropertyNameGroup<RenderPreparationNames::kCount> g_RenderPreparationPropertyNames;

// Cameras (depth and reflection textures)
namespace CameraTexturesNames
{
enum : uint32_t
{
    kCameraDepthTexture,
    kCameraDepthNormalsTexture,
    kLastCameraDepthTexture,
    kLastCameraDepthNormalsTexture,
    kReflection,
    kCount
};
} // namespace CameraTexturesNames
extern PropertyNameGroup<CameraTexturesNames::kCount> g_CameraTexturesPropertyNames;

// Cameras (target and depth texture values)
namespace CameraTargetsNames
{
enum : uint32_t
{
    kMainTex,
    kMainTex_ST,
    kMainTex_TexelSize,
    kMainTex_HDR,
    kCameraDepthTexture_ST,
    kCameraDepthNormalsTexture_ST,
    kLastCameraDepthTexture_ST,
    kLastCameraDepthNormalsTexture_ST,
    kCount
};
} // namespace CameraTargetsNames
extern PropertyNameGroup<CameraTargetsNames::kCount> g_CameraTargetsPropertyNames;

// Cameras (GUI texture drawing)
namespace GUITextureDrawingNames
{
enum : uint32_t
{
    kMainTex,
    kMainTex_ST,
    kMainTex_TexelSize,
    kMainTex_HDR,
    kRect,
    kBorderWidth,
    kCornerRadius,
    kPixelScale,
    kCount
};
} // namespace GUITextureDrawingNames
extern PropertyNameGroup<GUITextureDrawingNames::kCount> g_GUITextureDrawingPropertyNames;

// Culling and occlusion
namespace CullingNames
{
enum : uint32_t
{
    kVeltoLightmap_HDR,
    kVeltoDynamicLightmap_HDR,
    kCount
};
} // namespace CullingNames
extern PropertyNameGroup<CullingNames::kCount> g_CullingPropertyNames;

// Lighting and render settings
namespace LightingNames
{
enum : uint32_t
{
    kLightTextureB0,
    kLightTexture0,
    kShadowMapTexture,
    kHaloFalloff,
    kLightPos,
    kLightDir,
    kLightColor,
    kLightAsQuad,
    kVeltoLightmap_HDR,
    kVeltoDynamicLightmap_HDR,
    kCount
};
} // namespace LightingNames
extern PropertyNameGroup<LightingNames::kCount> g_LightingPropertyNames;

// Render loops (deferred lighting)
namespace DeferredLightingNames
{
enum : uint32_t
{
    kLightPos,
    kLightDir,
    kLightColor,
    kLightTexture0,
    kLightBuffer,
    kLightAsQuad,
    kStencilNonBackground,
    kShadowMapTexture,
    kCameraDepthTexture,
    kCameraNormalsTexture,
    kLastCameraDepthTexture,
    kLastCameraNormalsTexture,
    kCameraReflectionsTexture,
    kCameraGBufferTexture0,
    kCameraGBufferTexture1,
    kCameraGBufferTexture2,
    kCameraGBufferTexture3,
    kCameraGBufferTexture4,
    kSrcBlend,
    kDstBlend,
    kCount
};
} // namespace DeferredLightingNames
extern PropertyNameGroup<DeferredLightingNames::kCount> g_DeferredLightingPropertyNames;

// Render loops (motion vectors)
namespace MotionVectorsNames
{
enum : uint32_t
{
    kHasLastPositionData,
    kForceNoMotion,
    kPreviousM,
    kPreviousVP,
    kNonJitteredVP,
    kMotionVectorDepthBias,
    kCameraMotionVectorsTexture,
    kCount
};
} // namespace MotionVectorsNames
extern PropertyNameGroup<MotionVectorsNames::kCount> g_MotionVectorsPropertyNames;

// Render loops (light pre-pass)
namespace LightPrePassNames
{
enum : uint32_t
{
    kLightPos,
    kLightDir,
    kLightColor,
    kLightTexture0,
    kLightBuffer,
    kLightAsQuad,
    kShadowMapTexture,
    kCount
};
} // namespace LightPrePassNames
extern PropertyNameGroup<LightPrePassNames::kCount> g_LightPrePassPropertyNames;

// Render loops (forward pass)
namespace ForwardLightingNames
{
enum : uint32_t
{
    kLightTexture0,
    kCount
};
} // namespace ForwardLightingNames
extern PropertyNameGroup<ForwardLightingNames::kCount> g_ForwardLightingPropertyNames;

// Render loops (screen-space shadows)
namespace ScreenSpaceShadowsNames
{
enum : uint32_t
{
    kShadowMapTexture,
    kCount
};
} // namespace ScreenSpaceShadowsNames
extern PropertyNameGroup<ScreenSpaceShadowsNames::kCount> g_ScreenSpaceShadowsPropertyNames;

// Render loops (shadow maps)
namespace ShadowMapsNames
{
enum : uint32_t
{
    kShadowMapTexture,
    kCount
};
} // namespace ShadowMapsNames
extern PropertyNameGroup<ShadowMapsNames::kCount> g_ShadowMapsPropertyNames;

// Line, trail and billboard renderers (billboards)
namespace BillboardsNames
{
enum : uint32_t
{
    kVeltoBillboardTangent,
    kVeltoBillboardNormal,
    kVeltoBillboardCameraParams,
    kVeltoBillboardInfo,
    kVeltoBillboardSize,
    kVeltoBillboardImageTexCoords,
    kCount
};
} // namespace BillboardsNames
extern PropertyNameGroup<BillboardsNames::kCount> g_BillboardsPropertyNames;

// Line, trail and billboard renderers (lines and trails)
namespace LineRenderersNames
{
enum : uint32_t
{
    kEmissionColor,
    kCount
};
} // namespace LineRenderersNames
extern PropertyNameGroup<LineRenderersNames::kCount> g_LineRenderersPropertyNames;

// Terrain (tree wind)
namespace TreeWindNames
{
enum : uint32_t
{
    kST_WindVector,
    kST_WindGlobal,
    kST_WindBranch,
    kST_WindBranchTwitch,
    kST_WindBranchWhip,
    kST_WindBranchAnchor,
    kST_WindBranchAdherences,
    kST_WindTurbulences,
    kST_WindLeaf1Ripple,
    kST_WindLeaf1Tumble,
    kST_WindLeaf1Twitch,
    kST_WindLeaf2Ripple,
    kST_WindLeaf2Tumble,
    kST_WindLeaf2Twitch,
    kST_WindFrondRipple,
    kST_WindAnimation,
    kWindEnabled,
    kCount
};
} // namespace TreeWindNames
extern PropertyNameGroup<TreeWindNames::kCount> g_TreeWindPropertyNames;

// Terrain (terrain rendering)
namespace TerrainNames
{
enum : uint32_t
{
    kMainTex,
    kCount
};
} // namespace TerrainNames
extern PropertyNameGroup<TerrainNames::kCount> g_TerrainPropertyNames;

// Terrain (details and grass)
namespace DetailAndGrassNames
{
enum : uint32_t
{
    kCutoff,
    kMainTex,
    kMaxDistanceSqr,
    kCameraPosition,
    kWaveAndDistance,
    kWavingTint,
    kCameraRight,
    kCameraUp,
    kCount
};
} // namespace DetailAndGrassNames
extern PropertyNameGroup<DetailAndGrassNames::kCount> g_DetailAndGrassPropertyNames;

// Terrain (splat maps)
namespace SplatMapsNames
{
enum : uint32_t
{
    kControl,
    kSpecColor,
    kShininess,
    kSpecularTex,
    kMetallicTex,
    kSplat0,
    kSplat1,
    kSplat2,
    kSplat3,
    kNormal0,
    kNormal1,
    kNormal2,
    kNormal3,
    kSpecular0,
    kSpecular1,
    kSpecular2,
    kSpecular3,
    kMetallic0,
    kMetallic1,
    kMetallic2,
    kMetallic3,
    kSmoothness0,
    kSmoothness1,
    kSmoothness2,
    kSmoothness3,
    kMainTex,
    kCount
};
} // namespace SplatMapsNames
extern PropertyNameGroup<SplatMapsNames::kCount> g_SplatMapsPropertyNames;

// Terrain (tree wind settings)
namespace TreeWindSettingsNames
{
enum : uint32_t
{
    kWind,
    kWindQuality,
    kWindEnabled,
    kCount
};
} // namespace TreeWindSettingsNames
extern PropertyNameGroup<TreeWindSettingsNames::kCount> g_TreeWindSettingsPropertyNames;

// Terrain (tree wind quality)
namespace TreeWindQualityNames
{
enum : uint32_t
{
    kWindQuality,
    kCount
};
} // namespace TreeWindQualityNames
extern PropertyNameGroup<TreeWindQualityNames::kCount> g_TreeWindQualityPropertyNames;

// Terrain (tree billboards and lighting)
namespace TreeBillboardsNames
{
enum : uint32_t
{
    kTerrainTreeLightDirections,
    kTerrainTreeLightColors,
    kTreeBillboardCameraRight,
    kTreeBillboardCameraUp,
    kTreeBillboardCameraFront,
    kTreeBillboardCameraPos,
    kTreeBillboardDistances,
    kCount
};
} // namespace TreeBillboardsNames
extern PropertyNameGroup<TreeBillboardsNames::kCount> g_TreeBillboardsPropertyNames;

// Particle modules III (colours)
namespace ParticleColorsNames
{
enum : uint32_t
{
    kColor,
    kTintColor,
    kCount
};
} // namespace ParticleColorsNames
extern PropertyNameGroup<ParticleColorsNames::kCount> g_ParticleColorsPropertyNames;

// Particle modules III (texture sheets)
namespace ParticleTexturesNames
{
enum : uint32_t
{
    kMainTex,
    kCount
};
} // namespace ParticleTexturesNames
extern PropertyNameGroup<ParticleTexturesNames::kCount> g_ParticleTexturesPropertyNames;

// Canvas UI
namespace CanvasUINames
{
enum : uint32_t
{
    kMainTex,
    kAlphaTex,
    kMainTex_TexelSize,
    kTextureSampleAdd,
    kUseClipRect,
    kClipRect,
    kCount
};
} // namespace CanvasUINames
extern PropertyNameGroup<CanvasUINames::kCount> g_CanvasUIPropertyNames;

// VR devices and cluster displays
namespace VRDisplaysNames
{
enum : uint32_t
{
    kMainTex,
    kCount
};
} // namespace VRDisplaysNames
extern PropertyNameGroup<VRDisplaysNames::kCount> g_VRDisplaysPropertyNames;

// Global illumination runtime (meta pass output boost)
namespace GIOutputBoostNames
{
enum : uint32_t
{
    kVeltoOneOverOutputBoost,
    kVeltoMaxOutputValue,
    kVeltoUseLinearSpace,
    kCount
};
} // namespace GIOutputBoostNames
extern PropertyNameGroup<GIOutputBoostNames::kCount> g_GIOutputBoostPropertyNames;

// Every group above, in declaration order, for code that walks them all (checks, tools).
constexpr uint32_t kRenderingPropertyNameGroupCount = 29;
const PropertyNameGroupView* GetRenderingPropertyNameGroups();
