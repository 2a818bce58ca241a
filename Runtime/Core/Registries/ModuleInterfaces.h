#pragma once

// The slots through which modules reach each other without linking. A module that offers services
// publishes one interface object here when it registers and clears it at its clean-up; users fetch
// it at the moment of use and skip the service while it is null. The slots own nothing.

// getter name, interface type
#define VELTO_MODULE_INTERFACES(X)                                                                                     \
    X(Physics2DModuleInterface, Physics2DManager)                                                                      \
    X(ClothModuleInterface, ClothModuleInterface)                                                                      \
    X(PhysicsModuleInterface, PhysicsModuleInterface)                                                                  \
    X(TextRenderingModuleInterface, TextRenderingModuleInterface)                                                      \
    X(ScreenCaptureModuleInterface, ScreenCaptureModuleInterface)                                                      \
    X(OptionalModuleInterface, OptionalModuleInterface)                                                                \
    X(IMGUIModuleInterface, IMGUIModuleInterface)                                                                      \
    X(VNETModuleInterface, VNETModuleInterface)                                                                        \
    X(OcclusionCullingModuleInterface, OcclusionCullingModuleInterface)                                                \
    X(GIModuleInterface, GIModuleInterface)                                                                            \
    X(ParticleSystemModuleInterface, ParticleSystemModuleInterface)                                                    \
    X(AudioModuleInterface, AudioModuleInterface)                                                                      \
    X(AnimationModuleInterface, AnimationModuleInterface)                                                              \
    X(VehiclesModuleInterface, VehiclesModuleInterface)                                                                \
    X(VRModuleInterface, VRDevice)                                                                                     \
    X(PhysicsQueryInterface, ParticlePhysicsService)                                                                   \
    X(ClusterRendererModuleInterface, ClusterRendererModuleInterface)                                                  \
    X(VideoModuleInterface, VideoManager)                                                                              \
    X(UIModuleInterface, UIModuleInterface)                                                                            \
    X(TerrainModuleInterface, TerrainModuleInterface)                                                                  \
    X(AnimationBindingInterface, AnimationBindingInterface)                                                            \
    X(TerrainPhysicsModuleInterface, TerrainPhysicsModuleInterface)

constexpr int kModuleInterfaceSlotCount = 22;

#define VELTO_DECLARE_MODULE_INTERFACE(name, type)                                                                     \
    class type;                                                                                                        \
    type* Get##name();                                                                                                 \
    void SetModuleInterface(type* moduleInterface);
VELTO_MODULE_INTERFACES(VELTO_DECLARE_MODULE_INTERFACE)
#undef VELTO_DECLARE_MODULE_INTERFACE
