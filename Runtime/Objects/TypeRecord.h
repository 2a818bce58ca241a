#pragma once

// The run-time description of one engine class: one record per class, in static storage for the whole
// run. Before its class registers a record reads as the unregistered record (the default values
// below, constant-initialised), so a record that nothing registers still answers sensibly.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

class Object;
struct TypeRecord;

enum CreationMode : int32_t
{
    kCreateDefault = 0,           // register under the object lock
    kCreateDeferRegistration = 1, // with a given id, the caller registers the object later
    kCreateCallerHoldsLock = 2,   // register without locking: the caller holds the object lock
};

// Makes a new object of the class, or null (an abstract class's factory always gives null).
using ObjectFactory = Object* (*)(MemoryLabel label, CreationMode mode);
using ClassHook = void (*)();

struct TypeAttribute
{
    const TypeRecord* type;
    const void* data;
};

constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;

struct TypeRecord
{
    const TypeRecord* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* name = "[UNREGISTERED]";
    const char* nameSpace = "";
    int32_t persistentTypeID = -1;
    // Instance size in bytes; -1 in an unregistered record, 0 for a non-object type.
    int32_t size = -1;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    // The classes of the subtree rooted here, this one included; 0 until the indices are built.
    uint32_t descendantCount = 0;
    uint8_t isAbstract = 0;
    uint8_t isSealed = 0;
    uint8_t reserved0 = 0;
    uint8_t reserved1 = 0;
    const TypeAttribute* attributes = nullptr;
    int32_t attributeCount = 0;

    // A subtree occupies one contiguous index range, so this is a single unsigned comparison; it is
    // false against a record whose indices were never built (its count is 0).
    bool IsDerivedFrom(const TypeRecord& other) const
    {
        return runtimeTypeIndex - other.runtimeTypeIndex < other.descendantCount;
    }
};

// What a class's registration function fills in and hands to ClassRegistry::RegisterType.
struct TypeRegistration
{
    TypeRecord fields;
    TypeRecord* type = nullptr;
    ClassHook initializeClass = nullptr;
    ClassHook postInitializeClass = nullptr;
    ClassHook cleanupClass = nullptr;
};

// A registration for the common case: a class with a base, a factory and no hooks or attributes.
inline TypeRegistration MakeTypeRegistration(TypeRecord& type, const TypeRecord* base, const char* name,
                                             int32_t persistentTypeID, ObjectFactory factory, int32_t size,
                                             bool isAbstract = false)
{
    TypeRegistration registration;
    registration.fields.base = base;
    registration.fields.factory = factory;
    registration.fields.name = name;
    registration.fields.persistentTypeID = persistentTypeID;
    registration.fields.size = size;
    registration.fields.isAbstract = isAbstract ? 1 : 0;
    registration.type = &type;
    return registration;
}
