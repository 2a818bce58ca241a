#pragma once

// What code below the mesh, renderer and material libraries asks of their classes: a mesh filter's mesh,
// a renderer's material slots and the default material. Each library installs its own slot
// (InterfaceSlot<IMeshFilterAccess>, InterfaceSlot<IRendererAccess>, InterfaceSlot<IDefaultMaterialSource>)
// at start-up; while a slot is null its step is skipped.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class Component;
class Object;

class IMeshFilterAccess
{
public:
    virtual ~IMeshFilterAccess() = default;
    // Sets the filter's mesh (0 for none), hands it to the mesh renderer of the same game object and sends
    // the mesh-filter-changed message.
    virtual void SetSharedMesh(Component& meshFilter, InstanceID mesh) = 0;
};

class IRendererAccess
{
public:
    virtual ~IRendererAccess() = default;
    // Stores the reference at that index of the renderer's material array, which is not grown; a freshly
    // reset renderer has exactly one entry, null.
    virtual void SetMaterial(Component& renderer, InstanceID material, int32_t index) = 0;
};

class IDefaultMaterialSource
{
public:
    virtual ~IDefaultMaterialSource() = default;
    // The default material, made on first request; null when it cannot be made.
    virtual Object* GetDefaultMaterial() = 0;
};
