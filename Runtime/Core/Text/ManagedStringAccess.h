#pragma once

// What Core reads of the managed runtime's string object: two header words, a 32-bit unit count and
// the UTF-16 units that follow. The conversions that need the runtime go through hooks the scripting
// bridge installs; until then they fall back to Core's own converters.

#include "Runtime/Core/Text/EngineString.h"

#include <cstddef>
#include <cstdint>

struct ManagedString
{
    void* header[2];
    int32_t length;
    uint16_t firstChar;
};
static_assert(sizeof(void*) != 4 || (offsetof(ManagedString, length) == 8 && offsetof(ManagedString, firstChar) == 12),
              "managed string layout");

inline uint32_t ManagedStringLength(const ManagedString* s)
{
    return s == nullptr || s->length < 0 ? 0u : static_cast<uint32_t>(s->length);
}
inline const uint16_t* ManagedStringChars(const ManagedString* s)
{
    return &s->firstChar;
}

using ManagedStringToUtf8Function = EngineString (*)(const ManagedString*);
using CreateManagedStringFromUtf16Function = ManagedString* (*)(const uint16_t*);
// Null restores the fallback.
void SetManagedStringHooks(ManagedStringToUtf8Function toUtf8, CreateManagedStringFromUtf16Function fromUtf16);

// UTF-8 copy labelled "String"; empty for null.
EngineString ManagedStringToUtf8(const ManagedString* s);
// Null while no runtime is installed.
ManagedString* CreateManagedStringFromUtf16(const uint16_t* text);
