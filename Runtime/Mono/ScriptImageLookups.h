#pragma once

// Classes and methods by plain names when the caller does not know the assembly: the core library
// first, then each image the script manager holds, in assembly order; the first hit wins. A method is
// looked up only in the class found, with any parameter count.

#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

class MonoManager;

MonoClass* FindClassInScriptImages(const MonoManager& manager, const char* className, const char* nameSpace);
// The script images only, letter case ignored.
MonoClass* FindClassInScriptImagesIgnoreCase(const MonoManager& manager, const char* className, const char* nameSpace);
// Null outside the list and for an empty slot.
MonoAssembly* GetScriptImageAssembly(const MonoManager& manager, int32_t index);
MonoMethod* FindMethodInImage(MonoImage* image, const char* className, const char* nameSpace, const char* methodName);
MonoMethod* FindMethodByName(const char* nameSpace, const char* className, const char* methodName);
// "VeltoEngine", then "VeltoEditor", then "VeltoEditorInternal".
MonoMethod* FindEngineMethodByName(const char* className, const char* methodName);
