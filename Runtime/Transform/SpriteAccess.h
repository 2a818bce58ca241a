#pragma once

// What fitting a rect transform to a sprite reads of sprites: the sprite a sprite renderer refers to,
// and the sprite's pixel rect, pixels per unit and local bounds. The sprite library installs it
// (InterfaceSlot<ISpriteAccess>); without one no sprite can be read, so a sprite renderer counts as
// having none.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Math/Geometry/AABB.h"
#include "Runtime/Math/Geometry/Rectf.h"
#include "Runtime/Objects/InstanceID.h"

class Component;
class Object;

struct SpriteFitData
{
    // In pixels.
    Rectf rect;
    float pixelsToUnits;
    // In units.
    AABB bounds;
};

class ISpriteAccess
{
public:
    virtual ~ISpriteAccess() = default;
    // The instance id of the renderer's sprite reference; 0 for none.
    virtual InstanceID GetRendererSprite(const Component& spriteRenderer) = 0;
    // False when the object is no sprite this interface can read.
    virtual bool GetSpriteFitData(const Object& sprite, SpriteFitData& out) = 0;
};
