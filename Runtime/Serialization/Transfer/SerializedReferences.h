#pragma once

// How references travel in the binary layout: a 32-bit file id and a 64-bit path id. With persistent
// references the pair comes from the object store; otherwise the raw instance id sits in the file-id
// slot and the path id is 0.

#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

class Object;

// The pair under which a reference is written.
FileReference MakeStoredReference(InstanceID id, bool persistent);
// The instance id a stored pair names.
InstanceID ResolveStoredReference(const FileReference& reference, bool persistent);

InstanceID GetReferencedInstanceID(const Object* object);
// The live object of the id (loaded first with load set) when its class derives from type, else null.
Object* FindReferencedObject(InstanceID id, const TypeRecord& type, bool load);
