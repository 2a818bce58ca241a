#pragma once

// What the object model asks of the persistent object store, which knows the objects of serialized
// files by (file, local id) and loads them on demand. The store installs itself in
// InterfaceSlot<IObjectStore>; without one, loads give null, references are written as (0, 0) and
// read as 0, and nothing is persistent.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Objects/InstanceID.h"

#include <cstdint>

class Object;

// A reference as stored in a file: 0 for the file itself or one of its external references, and the
// object's local id inside that file (0 for no object).
struct FileReference
{
    int32_t m_FileID = 0;
    int64_t m_PathID = 0;
};

// Why an object stops being persistent: it only leaves its file, or it is destroyed (and must not load
// from its file again).
enum class UnpersistKind : int32_t
{
    kForget = 0,
    kDestroy = 1,
};

class IObjectStore
{
public:
    virtual ~IObjectStore() = default;

    // The object of the id, read from its file when it is not in memory; null when the id names no
    // loadable object, and (reported) while the store is already reading an object.
    virtual Object* LoadObject(InstanceID id) = 0;
    // From any thread: the live object, else one produced but not registered yet, else loaded.
    virtual Object* InstanceIDToObjectThreadSafe(InstanceID id) = 0;
    // An object produced for the id but not registered in the instance-id map yet.
    virtual Object* FindProducedObject(InstanceID id) = 0;
    virtual bool IsObjectAvailable(InstanceID id) = 0;
    // Forgets the id's file identity; kDestroy also records that the object was destroyed.
    virtual void MakeObjectUnpersistent(InstanceID id, UnpersistKind kind) = 0;
    virtual void InstanceIDToFileReference(InstanceID id, FileReference& reference) = 0;
    virtual void FileReferenceToInstanceID(const FileReference& reference, InstanceID& id) = 0;
};
