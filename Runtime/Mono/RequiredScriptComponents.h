#pragma once

// The requirement step of collecting a script component for AddComponent: the classes a script class's
// requirement attributes name that the game object and the classes already accepted do not provide are
// collected before the script itself, each with its own requirements first. The object model reaches it
// through the script bridge.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Objects/GameObjects/ComponentAdding.h"

class GameObject;

// False when a requirement cannot be added (its message, when error is given, is in error); true otherwise,
// also for a class without requirements. A requirement whose class is neither an engine component class nor
// the class of a known script is skipped silently.
bool CollectRequiredScriptComponents(GameObject& gameObject, MonoClass* scriptClass,
                                     dynamic_array<ComponentToAdd>& addList, dynamic_array<ComponentToAdd>& pending,
                                     EngineString* error);
