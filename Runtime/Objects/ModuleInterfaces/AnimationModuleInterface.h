#pragma once

// What other modules ask of the animation module through its slot (GetAnimationModuleInterface). A
// class with properties that need code to animate registers its handler here during its class
// initialisation, and only while the slot is set. Operations are added here as their users arrive.

#include "Runtime/Core/Registries/ModuleInterfaces.h"

#include <cstdint>

struct TypeRecord;
class AnimationPropertyBinding;

class AnimationModuleInterface
{
public:
    virtual ~AnimationModuleInterface() = default;

    // Records the (class, custom type) pair and keeps the handler, which stays the registrant's, at
    // that custom type (20 to 30).
    virtual void RegisterPropertyBinding(const TypeRecord& type, int32_t customType,
                                         AnimationPropertyBinding* handler) = 0;
};
