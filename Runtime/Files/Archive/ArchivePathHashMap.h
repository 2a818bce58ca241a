#pragma once

// The string-keyed hash tables of the archive backends: a dense hash map over EngineString keys,
// hashed with xxHash32, its buckets under the label "File". The empty text marks empty buckets and
// "<>" deleted ones, so neither can be stored as a key.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <functional>
#include <utility>

struct ArchivePathHash
{
    size_t operator()(const EngineString& key) const;
};

template <typename Value>
using ArchivePathHashMap =
    google::dense_hash_map<EngineString, Value, ArchivePathHash, std::equal_to<EngineString>,
                           LabelledStlAllocator<std::pair<const EngineString, Value>, kLabelFile>>;

// xxHash32 of the bytes with the tables' seed.
uint32_t HashArchivePath(const char* characters, uint32_t length);

// The two marker texts of the tables.
bool IsReservedArchivePathKey(const char* key);

template <typename Value>
void SetArchivePathHashMapMarkers(ArchivePathHashMap<Value>& map)
{
    map.set_empty_key(EngineString());
    map.set_deleted_key(EngineString("<>"));
}
