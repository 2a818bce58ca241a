#pragma once

// The fixed shader property names of the shader code: the stereo and draw-call globals and the grab pass.

#include "Runtime/Shaders/PropertyNames/PropertyNameGroup.h"

// Shaders (stereo and draw-call globals)
namespace StereoNames
{
enum : uint32_t
{
    kVeltoStereoGlobals,
    kVeltoStereoGlobals_LeftRight,
    kVeltoStereoEyeIndex,
    kVeltoEyeIndex_Left,
    kVeltoEyeIndex_Right,
    kVeltoStereoEyeIndices,
    kVeltoStereoEyeIndices_LeftRight,
    kVeltoDrawCallInfo,
    kCount
};
} // namespace StereoNames
extern PropertyNameGroup<StereoNames::kCount> g_StereoPropertyNames;

// Shaders (grab pass)
namespace GrabPassNames
{
enum : uint32_t
{
    kGrabTexture,
    kCount
};
} // namespace GrabPassNames
extern PropertyNameGroup<GrabPassNames::kCount> g_GrabPassPropertyNames;
