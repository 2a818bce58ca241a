#include "Runtime/Shaders/PropertyNames/ShaderModulePropertyNames.h"

namespace
{
constexpr const char* kStereoTexts[] = {"VeltoStereoGlobals",
                                        "VeltoStereoGlobals_LeftRight",
                                        "VeltoStereoEyeIndex",
                                        "VeltoEyeIndex_Left",
                                        "VeltoEyeIndex_Right",
                                        "VeltoStereoEyeIndices",
                                        "VeltoStereoEyeIndices_LeftRight",
                                        "VeltoDrawCallInfo"};
constexpr const char* kGrabPassTexts[] = {"_GrabTexture"};
} // namespace

// In declaration order: the registry names them in this order when it starts.
PropertyNameGroup<StereoNames::kCount> g_StereoPropertyNames(kStereoTexts);
PropertyNameGroup<GrabPassNames::kCount> g_GrabPassPropertyNames(kGrabPassTexts);
