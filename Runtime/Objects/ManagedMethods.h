#pragma once

// Finding managed classes and methods by name and calling them, for object-model code that runs
// script methods it knows only by name. Everything goes through the installed IScriptBridge: without
// one nothing is found and nothing runs. A namespace of their own keeps them apart from the scripting
// layer's functions of the same names, which programs link beside these.

#include "Runtime/Objects/IScriptBridge.h"

#include <cstdint>

namespace ScriptBridgeCalls
{
// The class from the loaded assemblies, or null without a message.
void* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className);
// The first method of the name in the class or its base classes (-1 parameters: any); method null when
// there is none.
ManagedMethodReference GetManagedMethodByName(void* managedClass, const char* name, int32_t parameterCount);
void LogManagedException(void* exception, Object* context, const char* prefix);

// A call without target object and without arguments, which logs a managed exception it raises.
class ManagedMethodCall
{
public:
    explicit ManagedMethodCall(const ManagedMethodReference& method) : m_Method(method) {}
    // The result, or null after a managed exception (stored in *exception when given, and logged).
    void* Invoke(void** exception = nullptr);

private:
    ManagedMethodReference m_Method;
};
} // namespace ScriptBridgeCalls
