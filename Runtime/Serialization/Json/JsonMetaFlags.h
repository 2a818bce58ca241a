#pragma once

// The meta flags and options the JSON reader and writer interpret. A level's meta flags are the field's
// own OR those of the enclosing value, so a flag set on a value holds for everything inside it.

#include "Runtime/Serialization/Transfer/TransferBase.h"

#include <cstdint>

// An 8-bit unsigned value travels as a JSON boolean.
constexpr uint32_t kJsonMetaByteAsBool = kTypeTreeMetaToggle;
// A 64-bit integer travels as a JSON string of 16 hexadecimal digits, bytes in memory order.
constexpr uint32_t kJsonMetaInt64AsHex = 0x1000000;
// The field is left out when the options carry kJsonOptionSkipMarkedFields.
constexpr uint32_t kJsonMetaSkippable = 0x80000;

// Options: object references as (file, local id) pairs; the skip rule of kJsonMetaSkippable; and the bit
// the script interface's entries always set.
constexpr uint32_t kJsonOptionPersistentReferences = kSerializePersistentReferences;
constexpr uint32_t kJsonOptionSkipMarkedFields = 0x2;
constexpr uint32_t kJsonOptionScriptEntry = kSerializeWithoutOwnerReference;

static_assert(kJsonMetaByteAsBool == 0x100 && kJsonOptionScriptEntry == 0x4000);
