#pragma once

// The fixed shader property names of instanced drawing: the per-instance arrays and the base instance.

#include "Runtime/Shaders/PropertyNames/PropertyNameGroup.h"

// Graphics device (instanced drawing)
namespace InstancingNames
{
enum : uint32_t
{
    kVeltoBaseInstanceID,
    kVeltoLODFadeArray,
    kVeltoSpriteFlipArray,
    kVeltoSpriteRendererColorArray,
    kVeltoObjectToWorldArray,
    kVeltoWorldToObjectArray,
    kCount
};
} // namespace InstancingNames
extern PropertyNameGroup<InstancingNames::kCount> g_InstancingPropertyNames;
