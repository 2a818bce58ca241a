#include "Runtime/Objects/PPtr.h"

Object* LoadPersistentObject(InstanceID id)
{
    if (id < 1)
        return nullptr;
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    return store != nullptr ? store->LoadObject(id) : nullptr;
}

void InstanceIdToFileAndLocalId(InstanceID id, FileReference& reference)
{
    reference = FileReference();
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    if (id != 0 && store != nullptr)
        store->InstanceIDToFileReference(id, reference);
}

void FileAndLocalIdToInstanceId(const FileReference& reference, InstanceID& id)
{
    id = 0;
    IObjectStore* store = InterfaceSlot<IObjectStore>::Get();
    if (reference.m_PathID != 0 && store != nullptr)
        store->FileReferenceToInstanceID(reference, id);
}
