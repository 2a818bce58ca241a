#pragma once

// Run-time copies of engine objects. A game object is copied with its whole transform subtree (every
// descendant game object and every component); a component copies its game object's subtree and
// answers the copy of itself; any other object is copied alone. References from one copy to another
// source object of the same operation are redirected to that object's copy, all others are kept. The
// copies are named "<name>(Clone)" and awoken as freshly loaded objects are. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Serialization/ObjectStore/InstanceIDRemapTable.h"

class GameObject;
class Object;
class Transform;

// (source id, clone id) for every source object of one operation; sorted by source id once the
// clones are produced, then searched by halving.
using CloneMap = dynamic_array<InstanceIDPair>;

// ---- Entry points: the source is a live object, the parent a live transform ----

// A root copy placed at the world position and rotation, awake. Null (logged) for a game object without
// a Transform, and when the copy destroyed itself while awaking.
Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The same under parent, which is then told its children changed; a parent whose game object is being
// destroyed is refused (logged) and the copy made as a root.
Object* InstantiateWithParent(Object& source, Transform& parent, const Vector3f& position, const Quaternionf& rotation);
// A copy keeping the source's local values, as a root.
Object* CloneObject(Object& source);
// A copy under parent; with worldPositionStays it keeps the source's world placement, else its local
// values. The parent is told its children changed.
Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);

// ---- Building blocks ----

// Copies, names and places; the copies are not awake. Null when nothing could be copied.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          CloneMap& map);
// Clears every clone's hide flags and awakes the clones. A copy that is a Transform is replaced by the
// Transform its game object holds afterwards; a copy destroyed by awake code becomes null.
void AwakeInstantiatedObjects(Object*& copy, CloneMap& map);
// Produces the clones, copies their data and redirects their references; null (logged) for a game
// object without a Transform.
Object* CloneObjectImpl(Object& source, Transform* parent, CloneMap& map);
// Produces an empty clone of every object the copy takes, under the object lock, and sorts the map.
// False (logged, nothing produced) for a game object without a Transform.
bool ProduceClones(Object& source, Transform* parent, CloneMap& map);
// Clones of the game objects and components of source's subtree, their transforms in a new hierarchy
// (without parent) or in parent's, linked as the source's are. Answers the clone of source.
Transform* CloneTransformHierarchy(Transform& source, Transform* parent, CloneMap& map);
// A clone game object with the source's basic properties and empty clones of its components.
GameObject* CloneGameObjectAndComponents(GameObject& source, CloneMap& map);
// Gives copy's transform the world position, rotation and scale of source's; nothing when either has
// no transform.
void CopyWorldPlacement(Object& source, Object& copy);
