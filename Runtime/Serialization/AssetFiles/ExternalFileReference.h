#pragma once

// Another serialized file that objects of a file refer to: its path, the GUID and the reference type
// the file stores beside it.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/GUID.h"

#include <cstdint>

struct ExternalFileReference
{
    EngineString path{kLabelString};
    int32_t type = 0;
    GUID guid;
};
