#pragma once

// A small engine class hierarchy named like the engine assembly's classes, over a fresh object system,
// with the script manager's class tables rebuilt for it:
//   Object <- EditorExtension <- {Component <- {Behaviour <- {MonoBehaviour, Camera, Light}, Transform},
//   GameObject}; Object <- GameManager; and the non-object types.
// Light and GameManager have no managed class of their own; MonoBehaviour objects are script-backed.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/MonoManagerFixture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

namespace enginetypes
{
template <int PersistentID>
class Thing : public Object
{
public:
    Thing(MemoryLabel label, CreationMode) : Object(label) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    bool IsScriptBacked() const override { return PersistentID == 114; }
};

using EditorExtension = Thing<18>;
using Component = Thing<2>;
using Behaviour = Thing<8>;
using MonoBehaviour = Thing<114>;
using Camera = Thing<20>;
using Light = Thing<108>;
using Transform = Thing<4>;
using GameObject = Thing<1>;
using GameManager = Thing<9>;

inline void StartEngineTypes()
{
    CreateClassRegistry();
    InitializeObjectMap();
    CreateEventManager();
    auto add =
        [](TypeRecord& type, const TypeRecord* base, const char* name, int32_t id, ObjectFactory factory, int32_t size)
    { ClassRegistry::RegisterType(MakeTypeRegistration(type, base, name, id, factory, size)); };
    add(EditorExtension::s_Type, &Object::s_Type, "EditorExtension", 18, DefaultObjectFactory<EditorExtension>,
        sizeof(EditorExtension));
    add(Component::s_Type, &EditorExtension::s_Type, "Component", 2, DefaultObjectFactory<Component>,
        sizeof(Component));
    add(Behaviour::s_Type, &Component::s_Type, "Behaviour", 8, DefaultObjectFactory<Behaviour>, sizeof(Behaviour));
    add(MonoBehaviour::s_Type, &Behaviour::s_Type, "MonoBehaviour", 114, DefaultObjectFactory<MonoBehaviour>,
        sizeof(MonoBehaviour));
    add(Camera::s_Type, &Behaviour::s_Type, "Camera", 20, DefaultObjectFactory<Camera>, sizeof(Camera));
    add(Light::s_Type, &Behaviour::s_Type, "Light", 108, DefaultObjectFactory<Light>, sizeof(Light));
    add(Transform::s_Type, &Component::s_Type, "Transform", 4, DefaultObjectFactory<Transform>, sizeof(Transform));
    add(GameObject::s_Type, &EditorExtension::s_Type, "GameObject", 1, DefaultObjectFactory<GameObject>,
        sizeof(GameObject));
    add(GameManager::s_Type, &Object::s_Type, "GameManager", 9, DefaultObjectFactory<GameManager>, sizeof(GameManager));
    RegisterNonObjectTypes();
    ClassRegistry::BuildRuntimeTypeIndices();
}

inline void StopEngineTypes()
{
    dynamic_array<Object*> live(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, live, false);
    for (Object* object : live)
        DeleteObjectIgnoringStore(object);
    DestroyEventManager();
    CleanupObjectMap();
    DestroyClassRegistry();
}

template <class T>
T* Make(InstanceID id = 0)
{
    return static_cast<T*>(Object::Produce(&T::s_Type, id, kLabelBaseObject, kCreateDefault));
}
} // namespace enginetypes
