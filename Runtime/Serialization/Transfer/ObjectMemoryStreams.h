#pragma once

// An object's serialized state taken to and from a byte array in memory, and what is built on it:
// field-by-field copies between objects of one class, comparison by serialized bytes and the type
// tree of a live object. The caller owns the array; the streams only point to it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/Transfer/TransferBase.h"
#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <cstdint>

class Object;

// Empties the buffer (keeping its label) and writes the object into it; false (logged) when the write
// did not complete. The default flags leave a component's owning game object out.
bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& buffer,
                         uint32_t flags = kSerializeWithoutOwnerReference);
// Reads the object from the buffer under the object's memory label. Reading fewer bytes than the
// buffer holds is not an error; ending beyond it is (logged). False also when the reader failed.
bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags);

// Makes destination a copy of source, which must be of exactly its class (and, for classes whose layout
// depends on the instance, of an equal type tree); then CheckConsistency and AwakeAfterLoad(0). The
// destination keeps its id and owning game object. False (logged, destination untouched) on a mismatch.
bool CopySerialized(Object& source, Object& destination);
bool IsSerializedDataEqual(Object& a, Object& b);
void CopySerializedIfDifferent(Object& source, Object& destination);

// Replaces the tree by the type tree of the live object.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags = kSerializeWithoutOwnerReference);
