#pragma once

// Destroying objects now: one component, a game object with its components and its whole subtree, or
// any other object. DestroyObjectImmediate refuses, with a logged error and no change, what would leave
// a scene inconsistent: destroying inside an activation pass, while immediate destruction is disallowed
// (physics and animation callbacks, OnValidate), twice, the Transform, a component others depend on,
// and an asset bundle. Whole hierarchies are freed in batches of up to 256 objects per object-lock hold,
// the deepest descendants first, each game object's components in list order before it.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"

#include <cstdint>

class Component;
class GameObject;
class Object;
class Scene;
class TransformBase;
struct BatchDelete;
struct TypeRecord;

// Null does nothing. With skipDependencyCheck (physics) a component others require may go.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck = false);
// False, logged, for an object whose hide flags forbid scripts to destroy it; true otherwise and for null.
bool CheckObjectMayBeDestroyed(Object* object);
// Whether the component may leave its game object; the replacement class is one about to take its place,
// which satisfies script requirements it would satisfy. On refusal the error text holds why; when
// allowed it becomes empty. A component of no game object, or not in its list, is refused silently.
bool CanRemoveComponent(Component& component, const TypeRecord* replacement, EngineString* error);
inline bool CanRemoveComponent(Component& component, EngineString* error)
{
    return CanRemoveComponent(component, nullptr, error);
}

// Deactivates, then deletes the game object, its components and its subtree.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// Marks the subtree as being destroyed (parents first) and adds its object count. A child inside an
// activation pass is logged and its subtree skipped; with survivors given, the skipped children's
// transforms are appended there.
void PrepareHierarchyForDestroy(GameObject& gameObject, uint32_t& count,
                                dynamic_array<TransformBase*>* survivors = nullptr);
// Puts the marked subtree's objects into the batch in deletion order, flushing it when full; persistent
// objects are made unpersistent first. Children that are not marked are left out with their subtrees.
void CollectHierarchyForDelete(GameObject& gameObject, BatchDelete& batch);
// Deletes every child subtree of the transform; the transform itself stays.
void DestroyTransformChildren(TransformBase& transform);
// Under the object lock, without telling the object store: the components in list order, then the game
// object; the hierarchy form does so for every game object of the subtree, children first.
void DeleteGameObjectWithoutStore(GameObject& gameObject);
void DeleteHierarchyWithoutStore(GameObject& gameObject);
