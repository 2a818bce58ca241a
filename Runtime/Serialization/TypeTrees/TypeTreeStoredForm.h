#pragma once

// The stored forms of a type tree in a file's metadata: the flat form (the node array and string buffer as
// they are) and the older recursive form (one record per node with its texts inline). The readers and the
// flat writer are TypeTree members; this is the entry point that picks the form by format version.

#include "Runtime/Serialization/TypeTrees/TypeTree.h"

#include <cstdint>

// Reads the stored form the file's format version uses: flat for 10 and from 12 on, recursive otherwise.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& position, const uint8_t* end, int32_t version, bool swapped);
inline bool UsesFlatTypeTreeForm(int32_t version)
{
    return version == 10 || version >= 12;
}
