#include "Runtime/Objects/ManagedObjectHandle.h"

#include "Runtime/Objects/IScriptBridge.h"

void ManagedObjectHandle::Acquire(void* managedObject, ManagedHandleKind handleKind)
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    kind = handleKind;
    gcHandle = -1;
    cachedObject = nullptr;
    if (managedObject == nullptr || bridge == nullptr)
        return;
    if (handleKind == kManagedHandleWeak)
    {
        gcHandle = bridge->NewWeakGCHandle(managedObject);
        return;
    }
    // Pinned, so the cached pointer stays valid while the handle is held.
    gcHandle = bridge->NewGCHandle(managedObject, true);
    cachedObject = managedObject;
}

void ManagedObjectHandle::Free()
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (gcHandle != -1 && bridge != nullptr)
        bridge->FreeGCHandle(gcHandle);
}

void ManagedObjectHandle::Release()
{
    Free();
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

bool ManagedObjectHandle::IsInCurrentDomain() const
{
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    return gcHandle != -1 && bridge != nullptr && bridge->IsGCHandleInCurrentDomain(gcHandle);
}

ManagedObjectHandle ManagedObjectHandle::FromGCHandle(int32_t gcHandle)
{
    ManagedObjectHandle handle;
    handle.gcHandle = gcHandle;
    return handle;
}
