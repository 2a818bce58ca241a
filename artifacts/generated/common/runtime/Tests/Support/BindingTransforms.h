#pragma once

// Transforms of the binding tests' world (BindingTestWorld.h).

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingTestWorld.h"

namespace bindingtest
{
inline Transform* TransformOf(GameObject* gameObject)
{
    return static_cast<Transform*>(gameObject->GetTransform());
}

// The transform of a new active game object, placed under the parent (keeping its world pose) when one
// is given.
inline Transform* MakeTransform(const char* name, Transform* parent = nullptr)
{
    Transform* transform = TransformOf(MakeGameObject(name));
    if (parent != nullptr)
        transform->SetParent(parent);
    return transform;
}
} // namespace bindingtest
