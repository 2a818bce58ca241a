#pragma once

// The persistent object pointer: in memory only the target's instance id (0 is null); in a file a
// (file, local id) pair. Dereferencing finds the live object in the instance-id map, else loads it
// from its file through the object store. The found path is inline: it is the most frequent
// object-model operation.

#include "Runtime/Objects/IObjectStore.h"
#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"

// The slow path: null for ids below 1, else the store's load (null without a store).
Object* LoadPersistentObject(InstanceID id);

inline Object* InstanceIdToObjectWithLoad(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* object = GetInstanceIdMap().Find(id))
        return object;
    return LoadPersistentObject(id);
}

// Writer side: the reference of the id in the file being written; (0, 0) for 0 and for ids that
// belong to no serialized file.
void InstanceIdToFileAndLocalId(InstanceID id, FileReference& reference);
// Reader side: the id of a reference of the file being read; 0 for a path id of 0.
void FileAndLocalIdToInstanceId(const FileReference& reference, InstanceID& id);

template <typename T>
class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(InstanceID id)
    {
        PPtr pointer;
        pointer.m_InstanceID = id;
        return pointer;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The target as a T, unchecked: T only types the result.
    T* Get() const { return static_cast<T*>(InstanceIdToObjectWithLoad(m_InstanceID)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};

template <typename T>
Object* PPtrDereference(const PPtr<T>& pointer)
{
    return InstanceIdToObjectWithLoad(pointer.GetInstanceID());
}
