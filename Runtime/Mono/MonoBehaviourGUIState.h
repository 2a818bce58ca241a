#pragma once

// The immediate-mode GUI module's per-behaviour record. The behaviour makes it on the first GUI pass
// and frees it with itself; what the leading part holds is the module's. 44 bytes on i386.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

struct MonoBehaviourGUIState
{
    // Filled by the GUI module; zero when the record is made.
    uint8_t moduleState[24] = {};
    dynamic_array<uint8_t> entries{kLabelDynamicArray};
    uint32_t word = 0;
};
static_assert(sizeof(void*) != 4 || sizeof(MonoBehaviourGUIState) == 44, "the GUI module reads the record's layout");
