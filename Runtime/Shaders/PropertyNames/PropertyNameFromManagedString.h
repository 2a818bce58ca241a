#pragma once

// The shader property name id of a script's string (Shader.PropertyToID and the other bindings that take
// property names as strings). Short ASCII names, the usual kind, are converted on the stack without an
// allocation; others take the script runtime's UTF-8 copy.

#include <cstdint>

struct ManagedString;

// -1 for null, and before the name registry exists.
int32_t PropertyNameIdFromManagedString(const ManagedString* name);
