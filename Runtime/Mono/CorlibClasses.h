#pragma once

// The script manager's record of core-library classes and methods, filled after each domain load and
// cleared before an unload; read by boxing, arrays, coroutines and serialization. Beside it the field
// offsets of corlib's List`1, which differ between runtime builds and are therefore looked up by name.

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>

struct CorlibClasses
{
    MonoImage* engineImage;
    MonoClass* enumClass;
    MonoClass* ienumerator;
    MonoClass* object;
    MonoClass* type;
    MonoClass* valueType;
    MonoClass* attribute;
    MonoClass* fixedBufferAttribute;
    MonoClass* intPtr;
    MonoClass* uint16;
    MonoClass* uint32;
    MonoClass* uint64;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* int64;
    MonoClass* boolean;
    MonoClass* multicastDelegate;
    MonoClass* attributeUsageAttribute;
    MonoClass* hashtable;
    MonoClass* arrayList;
    MonoClass* dateTime;
    MonoClass* idictionary;
    MonoClass* ilist;
    MonoClass* sbyte;
    MonoClass* byte;
    MonoClass* character;
    MonoClass* string;
    MonoClass* single;
    MonoClass* singleArray;
    MonoClass* doublePrecision;
    ManagedMethodRef moveNext;
    ManagedMethodRef getCurrent;
    ManagedMethodRef dispose;
};
static_assert(sizeof(CorlibClasses) == 36 * 4, "the core-library record is 36 words");

// Byte offsets of List`1's instance fields from the object's start; -1 while not looked up.
struct CorlibListLayout
{
    int32_t items = -1;
    int32_t size = -1;
    int32_t version = -1;
    int32_t syncRoot = -1;
};

// Boxes through the record's classes (filled after a domain load).
MonoObject* BoxManagedBoolean(bool value);
MonoObject* BoxManagedInt32(int32_t value);
MonoObject* BoxManagedUInt32(uint32_t value);
