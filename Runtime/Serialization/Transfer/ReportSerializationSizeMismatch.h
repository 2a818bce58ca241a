#pragma once

// The message for an object whose read consumed another number of bytes than its file stored for it,
// naming the class (or, for script behaviours, the script) whose layout disagrees.

#include "Runtime/Objects/TypeRecord.h"

#include <cstdint>

class Object;

void ReportSerializationSizeMismatch(const TypeRecord* type, uint32_t expectedSize, uint32_t readSize, Object& object);
