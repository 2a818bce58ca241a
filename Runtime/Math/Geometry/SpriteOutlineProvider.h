#pragma once

// What polygons need of the sprite module, which sits above Math: a sprite's custom physics outlines and
// the outline generated from its texture. The sprite module installs its implementation in
// InterfaceSlot<ISpriteOutlineProvider>; without one a sprite yields no outline.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Math/Vector/Vector2f.h"

#include <cstdint>
#include <vector>

class Sprite;

// A list of outlines, each a closed run of points in the sprite's local units.
using SpriteOutlineList =
    std::vector<dynamic_array<Vector2f>, LabelledStlAllocator<dynamic_array<Vector2f>, kLabelTempAlloc>>;

class ISpriteOutlineProvider
{
public:
    virtual ~ISpriteOutlineProvider() = default;
    // The sprite's custom physics outlines (its m_PhysicsShape); empty when it has none.
    virtual const SpriteOutlineList& GetPhysicsShape(const Sprite& sprite) = 0;
    // Appends the outlines of the sprite's opaque texels; leaves the list unchanged when the pixels
    // cannot be read (the provider logs why).
    virtual void GenerateOutline(const Sprite& sprite, float detail, uint8_t alphaTolerance, bool holeDetection,
                                 SpriteOutlineList& outlines, int32_t flags) = 0;
};
