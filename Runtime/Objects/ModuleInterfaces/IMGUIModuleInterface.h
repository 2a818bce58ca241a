#pragma once

// What other modules ask of the immediate-mode GUI module through its slot (GetIMGUIModuleInterface).
// Operations are added here as their users arrive.

#include "Runtime/Core/Registries/ModuleInterfaces.h"

struct MonoClass;

class IMGUIModuleInterface
{
public:
    virtual ~IMGUIModuleInterface() = default;

    // The managed GUIStyle class of the loaded script domain; script fields of exactly this class hold
    // styles.
    virtual MonoClass* GetGUIStyleClass() = 0;
};
