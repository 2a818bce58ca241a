#include "Runtime/Rendering/BuiltinPropertyNames.h"

namespace
{
constexpr const char* kSpriteRenderDataTexts[] = {"_RendererColor", "_Flip"};
constexpr const char* kLightRenderDataTexts[] = {"_LightTexture0"};
constexpr const char* kLensFlaresTexts[] = {"_FlareTexture"};
constexpr const char* kRenderPreparationTexts[] = {"_MainTex", "_Texel", "_Level", "_Scale",
                                                   "_Radius",  "_TexA",  "_TexB",  "_value"};
constexpr const char* kCameraTexturesTexts[] = {"_CameraDepthTexture", "_CameraDepthNormalsTexture",
                                                "_LastCameraDepthTexture", "_LastCameraDepthNormalsTexture",
                                                "_Reflection"};
constexpr const char* kCameraTargetsTexts[] = {"_MainTex",
                                               "_MainTex_ST",
                                               "_MainTex_TexelSize",
                                               "_MainTex_HDR",
                                               "_CameraDepthTexture_ST",
                                               "_CameraDepthNormalsTexture_ST",
                                               "_LastCameraDepthTexture_ST",
                                               "_LastCameraDepthNormalsTexture_ST"};
constexpr const char* kGUITextureDrawingTexts[] = {"_MainTex", "_MainTex_ST",  "_MainTex_TexelSize", "_MainTex_HDR",
                                                   "_Rect",    "_BorderWidth", "_CornerRadius",      "_PixelScale"};
constexpr const char* kCullingTexts[] = {"velto_Lightmap_HDR", "velto_DynamicLightmap_HDR"};
constexpr const char* kLightingTexts[] = {
    "_LightTextureB0", "_LightTexture0", "_ShadowMapTexture", "_HaloFalloff",       "_LightPos",
    "_LightDir",       "_LightColor",    "_LightAsQuad",      "velto_Lightmap_HDR", "velto_DynamicLightmap_HDR"};
constexpr const char* kDeferredLightingTexts[] = {"_LightPos",
                                                  "_LightDir",
                                                  "_LightColor",
                                                  "_LightTexture0",
                                                  "_LightBuffer",
                                                  "_LightAsQuad",
                                                  "_StencilNonBackground",
                                                  "_ShadowMapTexture",
                                                  "_CameraDepthTexture",
                                                  "_CameraNormalsTexture",
                                                  "_LastCameraDepthTexture",
                                                  "_LastCameraNormalsTexture",
                                                  "_CameraReflectionsTexture",
                                                  "_CameraGBufferTexture0",
                                                  "_CameraGBufferTexture1",
                                                  "_CameraGBufferTexture2",
                                                  "_CameraGBufferTexture3",
                                                  "_CameraGBufferTexture4",
                                                  "_SrcBlend",
                                                  "_DstBlend"};
constexpr const char* kMotionVectorsTexts[] = {"_HasLastPositionData",
                                               "_ForceNoMotion",
                                               "_PreviousM",
                                               "_PreviousVP",
                                               "_NonJitteredVP",
                                               "_MotionVectorDepthBias",
                                               "_CameraMotionVectorsTexture"};
constexpr const char* kLightPrePassTexts[] = {"_LightPos",    "_LightDir",    "_LightColor",      "_LightTexture0",
                                              "_LightBuffer", "_LightAsQuad", "_ShadowMapTexture"};
constexpr const char* kForwardLightingTexts[] = {"_LightTexture0"};
constexpr const char* kScreenSpaceShadowsTexts[] = {"_ShadowMapTexture"};
constexpr const char* kShadowMapsTexts[] = {"_ShadowMapTexture"};
constexpr const char* kBillboardsTexts[] = {"velto_BillboardTangent",      "velto_BillboardNormal",
                                            "velto_BillboardCameraParams", "velto_BillboardInfo",
                                            "velto_BillboardSize",         "velto_BillboardImageTexCoords"};
constexpr const char* kLineRenderersTexts[] = {"_EmissionColor"};
constexpr const char* kTreeWindTexts[] = {"_ST_WindVector",           "_ST_WindGlobal",      "_ST_WindBranch",
                                          "_ST_WindBranchTwitch",     "_ST_WindBranchWhip",  "_ST_WindBranchAnchor",
                                          "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
                                          "_ST_WindLeaf1Tumble",      "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
                                          "_ST_WindLeaf2Tumble",      "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
                                          "_ST_WindAnimation",        "_WindEnabled"};
constexpr const char* kTerrainTexts[] = {"_MainTex"};
constexpr const char* kDetailAndGrassTexts[] = {"_Cutoff",          "_MainTex",    "_maxDistanceSqr", "_CameraPosition",
                                                "_WaveAndDistance", "_WavingTint", "_CameraRight",    "_CameraUp"};
constexpr const char* kSplatMapsTexts[] = {
    "_Control",     "_SpecColor",   "_Shininess",   "_SpecularTex", "_MetallicTex", "_Splat0",    "_Splat1",
    "_Splat2",      "_Splat3",      "_Normal0",     "_Normal1",     "_Normal2",     "_Normal3",   "_Specular0",
    "_Specular1",   "_Specular2",   "_Specular3",   "_Metallic0",   "_Metallic1",   "_Metallic2", "_Metallic3",
    "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3", "_MainTex"};
constexpr const char* kTreeWindSettingsTexts[] = {"_Wind", "_WindQuality", "_WindEnabled"};
constexpr const char* kTreeWindQualityTexts[] = {"_WindQuality"};
constexpr const char* kTreeBillboardsTexts[] = {
    "_TerrainTreeLightDirections", "_TerrainTreeLightColors", "_TreeBillboardCameraRight", "_TreeBillboardCameraUp",
    "_TreeBillboardCameraFront",   "_TreeBillboardCameraPos", "_TreeBillboardDistances"};
constexpr const char* kParticleColorsTexts[] = {"_Color", "_TintColor"};
constexpr const char* kParticleTexturesTexts[] = {"_MainTex"};
constexpr const char* kCanvasUITexts[] = {"_MainTex",          "_AlphaTex",    "_MainTex_TexelSize",
                                          "_TextureSampleAdd", "_UseClipRect", "_ClipRect"};
constexpr const char* kVRDisplaysTexts[] = {"_MainTex"};
constexpr const char* kGIOutputBoostTexts[] = {"velto_OneOverOutputBoost", "velto_MaxOutputValue",
                                               "velto_UseLinearSpace"};
} // namespace

// In declaration order: the registry names them in this order when it starts.
PropertyNameGroup<SpriteRenderDataNames::kCount> g_SpriteRenderDataPropertyNames(kSpriteRenderDataTexts);
PropertyNameGroup<LightRenderDataNames::kCount> g_LightRenderDataPropertyNames(kLightRenderDataTexts);
PropertyNameGroup<LensFlaresNames::kCount> g_LensFlaresPropertyNames(kLensFlaresTexts);
PropertyNameGroup<RenderPreparationNames::kCount> g_RenderPreparationPropertyNames(kRenderPreparationTexts);
PropertyNameGroup<CameraTexturesNames::kCount> g_CameraTexturesPropertyNames(kCameraTexturesTexts);
PropertyNameGroup<CameraTargetsNames::kCount> g_CameraTargetsPropertyNames(kCameraTargetsTexts);
PropertyNameGroup<GUITextureDrawingNames::kCount> g_GUITextureDrawingPropertyNames(kGUITextureDrawingTexts);
PropertyNameGroup<CullingNames::kCount> g_CullingPropertyNames(kCullingTexts);
PropertyNameGroup<LightingNames::kCount> g_LightingPropertyNames(kLightingTexts);
PropertyNameGroup<DeferredLightingNames::kCount> g_DeferredLightingPropertyNames(kDeferredLightingTexts);
PropertyNameGroup<MotionVectorsNames::kCount> g_MotionVectorsPropertyNames(kMotionVectorsTexts);
PropertyNameGroup<LightPrePassNames::kCount> g_LightPrePassPropertyNames(kLightPrePassTexts);
PropertyNameGroup<ForwardLightingNames::kCount> g_ForwardLightingPropertyNames(kForwardLightingTexts);
PropertyNameGroup<ScreenSpaceShadowsNames::kCount> g_ScreenSpaceShadowsPropertyNames(kScreenSpaceShadowsTexts);
PropertyNameGroup<ShadowMapsNames::kCount> g_ShadowMapsPropertyNames(kShadowMapsTexts);
PropertyNameGroup<BillboardsNames::kCount> g_BillboardsPropertyNames(kBillboardsTexts);
PropertyNameGroup<LineRenderersNames::kCount> g_LineRenderersPropertyNames(kLineRenderersTexts);
PropertyNameGroup<TreeWindNames::kCount> g_TreeWindPropertyNames(kTreeWindTexts);
PropertyNameGroup<TerrainNames::kCount> g_TerrainPropertyNames(kTerrainTexts);
PropertyNameGroup<DetailAndGrassNames::kCount> g_DetailAndGrassPropertyNames(kDetailAndGrassTexts);
PropertyNameGroup<SplatMapsNames::kCount> g_SplatMapsPropertyNames(kSplatMapsTexts);
PropertyNameGroup<TreeWindSettingsNames::kCount> g_TreeWindSettingsPropertyNames(kTreeWindSettingsTexts);
PropertyNameGroup<TreeWindQualityNames::kCount> g_TreeWindQualityPropertyNames(kTreeWindQualityTexts);
PropertyNameGroup<TreeBillboardsNames::kCount> g_TreeBillboardsPropertyNames(kTreeBillboardsTexts);
PropertyNameGroup<ParticleColorsNames::kCount> g_ParticleColorsPropertyNames(kParticleColorsTexts);
PropertyNameGroup<ParticleTexturesNames::kCount> g_ParticleTexturesPropertyNames(kParticleTexturesTexts);
PropertyNameGroup<CanvasUINames::kCount> g_CanvasUIPropertyNames(kCanvasUITexts);
PropertyNameGroup<VRDisplaysNames::kCount> g_VRDisplaysPropertyNames(kVRDisplaysTexts);
PropertyNameGroup<GIOutputBoostNames::kCount> g_GIOutputBoostPropertyNames(kGIOutputBoostTexts);

const PropertyNameGroupView* GetRenderingPropertyNameGroups()
{
    static const PropertyNameGroupView s_Groups[kRenderingPropertyNameGroupCount] = {
        g_SpriteRenderDataPropertyNames.View(),  g_LightRenderDataPropertyNames.View(),
        g_LensFlaresPropertyNames.View(),        g_RenderPreparationPropertyNames.View(),
        g_CameraTexturesPropertyNames.View(),    g_CameraTargetsPropertyNames.View(),
        g_GUITextureDrawingPropertyNames.View(), g_CullingPropertyNames.View(),
        g_LightingPropertyNames.View(),          g_DeferredLightingPropertyNames.View(),
        g_MotionVectorsPropertyNames.View(),     g_LightPrePassPropertyNames.View(),
        g_ForwardLightingPropertyNames.View(),   g_ScreenSpaceShadowsPropertyNames.View(),
        g_ShadowMapsPropertyNames.View(),        g_BillboardsPropertyNames.View(),
        g_LineRenderersPropertyNames.View(),     g_TreeWindPropertyNames.View(),
        g_TerrainPropertyNames.View(),           g_DetailAndGrassPropertyNames.View(),
        g_SplatMapsPropertyNames.View(),         g_TreeWindSettingsPropertyNames.View(),
        g_TreeWindQualityPropertyNames.View(),   g_TreeBillboardsPropertyNames.View(),
        g_ParticleColorsPropertyNames.View(),    g_ParticleTexturesPropertyNames.View(),
        g_CanvasUIPropertyNames.View(),          g_VRDisplaysPropertyNames.View(),
        g_GIOutputBoostPropertyNames.View(),
    };
    return s_Groups;
}
