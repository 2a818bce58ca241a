#include "Runtime/Objects/ManagedMethods.h"

namespace ScriptBridgeCalls
{
void* FindManagedClassInAssembly(const char* assemblyName, const char* nameSpace, const char* className)
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    return bridge != nullptr ? bridge->FindManagedClassInAssembly(assemblyName, nameSpace, className) : nullptr;
}

ManagedMethodReference GetManagedMethodByName(void* managedClass, const char* name, int32_t parameterCount)
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (bridge == nullptr || managedClass == nullptr)
        return {};
    return bridge->GetManagedMethodByName(managedClass, name, parameterCount);
}

void LogManagedException(void* exception, Object* context, const char* prefix)
{
    if (IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get())
        bridge->LogManagedException(exception, context, prefix);
}

void* ManagedMethodCall::Invoke(void** exception)
{
    void* raised = nullptr;
    if (exception != nullptr)
        *exception = nullptr;
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (bridge == nullptr || m_Method.method == nullptr)
        return nullptr;
    void* result = bridge->InvokeManagedMethod(m_Method, nullptr, nullptr, &raised);
    if (raised == nullptr)
        return result;
    LogManagedException(raised, nullptr, "");
    if (exception != nullptr)
        *exception = raised;
    return nullptr;
}
} // namespace ScriptBridgeCalls
