#pragma once

// The registration of every internal call, run once by the managed runtime's set-up after the root
// domain exists and before any assembly loads: the 78 core registrars in table order, then the static
// registration of the modules (once per process, whoever asks first), then each module's binding
// callback in module order.

#include <cstdint>

using BindingRegistrar = void (*)();

constexpr uint32_t kCoreBindingRegistrarCount = 78;

// The core table in order, numbered from 1. BUILT(entry, registrar, rows) names a family of the binding
// list; EMPTY(entry, registrar) a family this build has no bindings for, whose registrar registers
// nothing. Entries 4 and 8 are the same registrar.
// clang-format off
#define VELTO_CORE_BINDING_REGISTRARS(BUILT, EMPTY) \
    BUILT(1, RegisterSystemInfoBindings, VELTO_SYSTEM_INFO_BINDINGS) \
    EMPTY(2, RegisterLayerMaskBindings) \
    EMPTY(3, RegisterSortingLayerBindings) \
    BUILT(4, RegisterCrashReportBindings, VELTO_CRASH_REPORT_BINDINGS) \
    BUILT(5, RegisterAssetBundleBindings, VELTO_ASSET_BUNDLE_BINDINGS) \
    BUILT(6, RegisterAssetBundleManifestBindings, VELTO_ASSET_BUNDLE_MANIFEST_BINDINGS) \
    BUILT(7, RegisterCachingBindings, VELTO_CACHING_BINDINGS) \
    BUILT(8, RegisterCrashReportBindings, VELTO_CRASH_REPORT_BINDINGS) \
    BUILT(9, RegisterGradientBindings, VELTO_GRADIENT_BINDINGS) \
    EMPTY(10, RegisterCullingGroupBindings) \
    EMPTY(11, RegisterGraphicsBindings) \
    EMPTY(12, RegisterSplashScreenBindings) \
    EMPTY(13, RegisterMeshBindings) \
    EMPTY(14, RegisterReflectionProbeBindings) \
    EMPTY(15, RegisterGraphicsSettingsBindings) \
    EMPTY(16, RegisterTextureBindings) \
    BUILT(17, RegisterRectOffsetAndGUIBindings, VELTO_RECT_OFFSET_AND_GUI_BINDINGS) \
    EMPTY(18, RegisterGizmosBindings) \
    EMPTY(19, RegisterNoBindings) \
    BUILT(20, RegisterMathBindings, VELTO_MATH_BINDINGS) \
    BUILT(21, RegisterColorUtilityBindings, VELTO_COLOR_UTILITY_BINDINGS) \
    BUILT(22, RegisterAsyncOperationBindings, VELTO_ASYNC_OPERATION_BINDINGS) \
    BUILT(23, RegisterObjectBindings, VELTO_OBJECT_BINDINGS) \
    EMPTY(24, RegisterCameraBindings) \
    EMPTY(25, RegisterScriptableRenderLoopBindings) \
    BUILT(26, RegisterComponentBindings, VELTO_COMPONENT_BINDINGS) \
    EMPTY(27, RegisterComputeShaderBindings) \
    BUILT(28, RegisterGameObjectBindings, VELTO_GAME_OBJECT_BINDINGS) \
    BUILT(29, RegisterMonoBehaviourBindings, VELTO_MONO_BEHAVIOUR_BINDINGS) \
    BUILT(30, RegisterTransformBindings, VELTO_TRANSFORM_BINDINGS) \
    EMPTY(31, RegisterLODGroupBindings) \
    EMPTY(32, RegisterShaderBindings) \
    BUILT(33, RegisterTimeBindings, VELTO_TIME_BINDINGS) \
    BUILT(34, RegisterBehaviourBindings, VELTO_BEHAVIOUR_BINDINGS) \
    BUILT(35, RegisterDebugBindings, VELTO_DEBUG_BINDINGS) \
    EMPTY(36, RegisterDisplayBindings) \
    EMPTY(37, RegisterLightBindings) \
    EMPTY(38, RegisterLineUtilityBindings) \
    EMPTY(39, RegisterDynamicGIBindings) \
    EMPTY(40, RegisterGIDebugVisualisationBindings) \
    EMPTY(41, RegisterRandomBindings) \
    BUILT(42, RegisterInputBindings, VELTO_INPUT_BINDINGS) \
    BUILT(43, RegisterApplicationBindings, VELTO_APPLICATION_BINDINGS) \
    EMPTY(44, RegisterSortingGroupBindings) \
    EMPTY(45, RegisterSpriteBindings) \
    EMPTY(46, RegisterSpriteAtlasBindings) \
    EMPTY(47, RegisterLightProbeGroupBindings) \
    EMPTY(48, RegisterLightProbeProxyVolumeBindings) \
    EMPTY(49, RegisterCursorBindings) \
    EMPTY(50, RegisterBootConfigDataBindings) \
    EMPTY(51, RegisterPlayerPrefsBindings) \
    EMPTY(52, RegisterBillboardBindings) \
    EMPTY(53, RegisterPlayableHandleBindings) \
    EMPTY(54, RegisterPlayableGraphBindings) \
    EMPTY(55, RegisterPlayableOutputHandleBindings) \
    EMPTY(56, RegisterCommandBufferBindings) \
    EMPTY(57, RegisterRectTransformBindings) \
    EMPTY(58, RegisterSphericalHarmonicsL2Bindings) \
    BUILT(59, RegisterRuntimeUndoBindings, VELTO_RUNTIME_UNDO_BINDINGS) \
    BUILT(60, RegisterResourcesBindings, VELTO_RESOURCES_BINDINGS) \
    EMPTY(61, RegisterPropertyNameUtilsBindings) \
    EMPTY(62, RegisterNetworkingBindings) \
    EMPTY(63, RegisterPingBindings) \
    EMPTY(64, RegisterTextAssetBindings) \
    EMPTY(65, RegisterHash128Bindings) \
    BUILT(66, RegisterPlayerConnectionBindings, VELTO_PLAYER_CONNECTION_BINDINGS) \
    EMPTY(67, RegisterPlayerConnectionInternalBindings) \
    EMPTY(68, RegisterProceduralMaterialBindings) \
    EMPTY(69, RegisterWindZoneBindings) \
    BUILT(70, RegisterSceneBindings, VELTO_SCENE_BINDINGS) \
    BUILT(71, RegisterSceneManagerBindings, VELTO_SCENE_MANAGER_BINDINGS) \
    EMPTY(72, RegisterDrivenPropertyManagerBindings) \
    BUILT(73, RegisterSceneUtilityBindings, VELTO_SCENE_UTILITY_BINDINGS) \
    EMPTY(74, RegisterProfilerBindings) \
    EMPTY(75, RegisterSamplerBindings) \
    EMPTY(76, RegisterRecorderBindings) \
    EMPTY(77, RegisterUnsafeUtilityBindings) \
    EMPTY(78, RegisterAtomicSafetyHandleBindings)
// clang-format on

#define VELTO_DECLARE_CORE_REGISTRAR(entry, registrar, ...) void registrar();
VELTO_CORE_BINDING_REGISTRARS(VELTO_DECLARE_CORE_REGISTRAR, VELTO_DECLARE_CORE_REGISTRAR)
#undef VELTO_DECLARE_CORE_REGISTRAR

// The table in read-only data, kCoreBindingRegistrarCount entries without terminator.
const BindingRegistrar* GetCoreBindingRegistrars();

// The whole registration. Meant to run once per process (the runtime's set-up runs it once); it takes
// no lock and allocates nothing of its own.
void RegisterAllInternalCalls();

// The registrar of the runtime's set-up (the internal-call slot of the scripting layer); installed by
// SetupCoreBindingsLibrary.
class IInternalCallRegistrar;
IInternalCallRegistrar& GetCoreInternalCallRegistrar();
