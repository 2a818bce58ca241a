#pragma once

// Adding components by code under the rules of the object model: nothing on an object being destroyed,
// only component classes, no conflicting class, no second one of a class that allows one, no abstract
// class, only usable scripts, and every required class present first (missing ones are created before
// the requested one, in dependency order). Also the plain creation operations built on it: game objects
// with named components, adding by class name, and creation without rules.
//
// Operations that can refuse take an optional error text: absent, they refuse silently; present, a
// refusal replaces its text (AddComponent appends what each creation reports). They log nothing
// themselves, except AddComponentsByName. Script classes and scripts are reached through the script
// bridge; without one, no script exists. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Objects/InstanceID.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>
#include <initializer_list>

class Component;
class GameObject;
class Object;

// One class to create: the engine class and, for a script behaviour, its managed class.
struct ComponentToAdd
{
    const TypeRecord* type = nullptr;
    void* scriptClass = nullptr;
};

// ---- Adding with all rules ----
// The new component of the requested class, or null.
Component* AddComponent(GameObject& gameObject, const TypeRecord* type, void* scriptClass, EngineString* error);
// "VeltoEngine." is dropped from the front; then an engine component class, else a script class.
Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error);
// The checks for one class, then its requirements before it; on success the add list ends with it.
bool CollectComponentsToAdd(GameObject& gameObject, const TypeRecord* type, void* scriptClass,
                            dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                            EngineString* error);
// A required class can be created only when it is concrete.
bool CheckRequiredClassAddable(GameObject& gameObject, const TypeRecord& required, EngineString* error);
bool ValidateScriptForAdding(Object* script, EngineString* error);
// Whether adding the class would add any transform (its own requirements included).
bool WouldAddTransform(GameObject& gameObject, const TypeRecord* type, void* scriptClass);
// The component's managed class (its script's class for a script behaviour, else the class registered for
// its engine class) is the class or derives from it; false for a null class.
bool ComponentIsOfManagedClass(const Component& component, void* managedClass);

// ---- Creating one component without the rules ----
Component* CreateComponentOnGameObject(GameObject& gameObject, const TypeRecord* type, void* scriptClass,
                                       Object* script, EngineString* error);
// False when the behaviour did not survive its script assignment.
bool AssignScriptToNewBehaviour(Component* behaviour, void* scriptClass, Object* script);
// A component of no game object.
Component* CreateDetachedComponent(const TypeRecord& type, Object* script, EngineString* error);

// The live game object of the id, not being destroyed, or null; nothing is loaded. Code that runs script or
// module code on a game object looks it up again with this afterwards.
GameObject* ResolveLiveGameObject(InstanceID id);

// ---- Objects built by code ----
// Each name in order until a null one; a failure is logged and the rest are still tried.
void AddComponentsByName(GameObject& gameObject, std::initializer_list<const char*> names);
// An active game object of the name, then its components by name (each first awoken with mode 8).
GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> names = {});
// As CreateGameObject; the hide flags are set before anything is added, and it is activated only when
// asked.
GameObject* CreateGameObjectWithComponents(const char* name, bool active, uint32_t hideFlags,
                                           std::initializer_list<const char*> names = {});
// Reset, the user reset, then the awake with mode 0: for objects built by code.
void ResetAndAwake(Object& object);
void InitializeNewGameObject(GameObject& gameObject, const char* name);
void InitializeNewObject(Object& object, const char* name);
