#include "Runtime/Serialization/Transfer/SerializedReferences.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

FileReference MakeStoredReference(InstanceID id, bool persistent)
{
    FileReference reference;
    if (persistent)
        InstanceIdToFileAndLocalId(id, reference);
    else
        reference.m_FileID = id;
    return reference;
}

InstanceID ResolveStoredReference(const FileReference& reference, bool persistent)
{
    if (!persistent)
        return reference.m_FileID;
    InstanceID id = 0;
    FileAndLocalIdToInstanceId(reference, id);
    return id;
}

InstanceID GetReferencedInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

Object* FindReferencedObject(InstanceID id, const TypeRecord& type, bool load)
{
    Object* object = IdToObject(id, load);
    if (object == nullptr || !object->GetType()->IsDerivedFrom(type))
        return nullptr;
    return object;
}
