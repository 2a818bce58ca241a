#pragma once

// The engine side of the script calls that create game objects and add components: empty game objects,
// ready-made primitives (mesh, collider, renderer and default material), components by class name and by
// managed System.Type. Every component goes through AddComponent's rules. The bindings convert the
// script's strings and attach the calling managed object; everything here runs on the main thread.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

class GameObject;

enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};
constexpr int32_t kPrimitiveTypeCount = 6;

struct PrimitiveTypeInfo
{
    const char* defaultName;
    const char* colliderClassName;
    // The name of its mesh among the built-in resources.
    const char* meshName;
};

// Null for a value outside 0 to 5.
const PrimitiveTypeInfo* GetPrimitiveTypeInfo(int32_t type);

// The type's default name, then CreatePrimitive (name, type).
GameObject* CreatePrimitive(int32_t type);
// An active game object with MeshFilter, the type's collider and MeshRenderer, the built-in mesh in its
// filter and the default material at index 0 of its renderer; null, creating nothing, for an unknown type.
// Whatever is missing (a class of this build, the mesh, the material) is left out; the object is still
// returned.
GameObject* CreatePrimitive(const EngineString& name, int32_t type);

// An active game object with one component, a Transform; "New Game Object" when the name is null.
GameObject* ScriptCreateGameObject(const char* name);

// AddComponentByName; the new component's managed wrapper, or null with the refusal logged as a plain log
// line against the game object.
MonoObject* ScriptAddComponentByName(GameObject& gameObject, const char* className);

// The component of a managed System.Type: a script class (derived from MonoBehaviour, given a run-time
// script asset when it has none) or the engine class of the managed class's name, its namespace not
// consulted. The component's managed wrapper, or null with the reason logged.
MonoObject* ScriptAddComponentByType(GameObject* gameObject, MonoReflectionType* typeObject);
