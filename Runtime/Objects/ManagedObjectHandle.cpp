#include "Runtime/Objects/ManagedObjectHandle.h"

#include "Runtime/Objects/IScriptBridge.h"

void ManagedObjectHandle::Acquire(void* managedObject, ManagedHandleKind handleKind)
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    kind = handleKind;
    cachedObject = nullptr;
    gcHandle = managedObject != nullptr && bridge != nullptr ? bridge->NewGCHandle(managedObject, false) : -1;
}

void ManagedObjectHandle::AcquireStrongCached(void* managedObject)
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    kind = kManagedHandleStrongCached;
    if (managedObject != nullptr && bridge != nullptr)
    {
        gcHandle = bridge->NewGCHandle(managedObject, true);
        cachedObject = managedObject;
    }
    else
    {
        gcHandle = -1;
        cachedObject = nullptr;
    }
}

void ManagedObjectHandle::Release()
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (gcHandle != -1 && bridge != nullptr)
        bridge->FreeGCHandle(gcHandle);
    gcHandle = -1;
    kind = kManagedHandleStrong;
    cachedObject = nullptr;
}

void* ManagedObjectHandle::GetTarget() const
{
    if (kind == kManagedHandleStrongCached)
        return cachedObject;
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    return gcHandle != -1 && bridge != nullptr ? bridge->GetGCHandleTarget(gcHandle) : nullptr;
}
