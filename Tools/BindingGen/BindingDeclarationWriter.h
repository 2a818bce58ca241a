#pragma once

// The C# side of the binding list: for every managed class that declares internal calls, a partial
// class with one extern member per row, "get_" and "set_" rows joined into one property. The engine
// assembly's hand-written parts of the same classes give the public members built on them.

#include "artifacts/generated/common/runtime/BindingDescriptors.h"

#include <cstdint>
#include <string>

// The text of the whole file. False, with the reason in error, for rows that cannot be declared: a
// property whose accessors disagree on type, access or kind, an accessor with the wrong parameters, a
// class name without a namespace. A registrar that stands in the table twice is written once.
bool WriteBindingDeclarations(const BindingFamilyDescriptor* families, uint32_t familyCount, std::string& text,
                              std::string& error);
