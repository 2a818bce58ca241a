#pragma once

// What re-parenting asks of rect transforms: before the move, bring the rect up to date (without
// messages) and keep its world position and size; after a move that keeps the world placement, restore
// them. The rect transform code installs it (InterfaceSlot<IRectTransformPlacement>); without one,
// re-parenting treats rect transforms as plain transforms.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Math/Vector/Vector2f.h"
#include "Runtime/Math/Vector/Vector3f.h"

class Transform;

class IRectTransformPlacement
{
public:
    virtual ~IRectTransformPlacement() = default;
    virtual void CapturePlacement(Transform& transform, Vector3f& worldPosition, Vector2f& size) = 0;
    virtual void RestorePlacement(Transform& transform, const Vector3f& worldPosition, const Vector2f& size,
                                  bool sendMessages) = 0;
};
