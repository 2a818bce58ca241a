#pragma once

// The managed lists (System.Collections.Generic.List`1) that scripts hand the engine to read or to fill
// in place, at the field offsets found by name after each domain load (ManagedDomainCallbacks.h). Any
// other object, and any list while the offsets are unknown, reads as empty and is never written.

#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

// True for an instance of List`1 or of a class derived from it.
bool IsManagedList(MonoObject* object);

// The element count, bounded by the items array: a size beyond the array reads as the array's length, a
// negative one as 0 (a script can set the field through reflection). 0 for null and for a non-list.
uint32_t ManagedListCount(MonoObject* list);
// The items array; null for null and for a non-list.
MonoArray* ManagedListItems(MonoObject* list);

// Fills the list with the objects: an items array shorter than count is replaced by one of exactly
// count elements of the list's own element class (elementClass only when it has no array), the objects
// are written from index 0 and the spare slots past count cleared, so the list holds nothing beyond its
// size; the size becomes count and the version goes up by one. False, with the list unchanged, for a
// non-list, a list of value types, while the layout is unknown, when an object is not of the list's
// element class or when the array could not be made.
bool FillManagedList(MonoObject* list, MonoClass* elementClass, MonoObject* const* objects, uint32_t count);
// The same for objects that are each null or an instance of objectClass itself (the wrappers of one
// sealed engine class): the class is checked against the list once instead of each object, so the
// objects themselves are not read.
bool FillManagedListOfClass(MonoObject* list, MonoClass* objectClass, MonoObject* const* objects, uint32_t count);

// The same for a list of a value type without object references: count values of elementSize bytes each
// are copied in, and spare slots past count are zeroed. False, with the list unchanged, unless the list's
// element class is elementClass and its array slots are elementSize bytes.
bool FillManagedValueList(MonoObject* list, MonoClass* elementClass, const void* values, uint32_t elementSize,
                          uint32_t count);
