#pragma once

// Records through the binary visitors: the direct writer's bytes and the checked-in fixture files (both
// from the shared stored-form helpers), the direct readers (either byte order) over given bytes, the type
// tree the builder gives.

#include "Runtime/Graphics/Mesh/Tests/MeshStoredFormSupport.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace storedtest
{
template <typename T>
std::vector<uint8_t> Write(T& record)
{
    return storedform::Bytes(storedform::Write(record));
}

// Reads the record from all of the bytes; false when the reader failed or stopped short of the end.
template <typename T>
bool Read(const std::vector<uint8_t>& bytes, T& record, bool swapped)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource blocks(&buffer);
    auto read = [&](auto& reader)
    {
        reader.Init(&blocks, 0, buffer.size());
        record.Serialize(reader);
        return !reader.HasError() && reader.GetCache().GetPosition() == buffer.size();
    };
    if (swapped)
    {
        SwappingDirectReader reader;
        return read(reader);
    }
    DirectReader reader;
    return read(reader);
}

template <typename T>
void BuildTypeTree(TypeTree& tree, const char* name)
{
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    T record;
    builder.BeginField(name, T::GetSerializedTypeName(), nullptr, kTypeTreeMetaNone);
    record.Serialize(builder);
    builder.EndField();
}

// Reads the record as the type tree of the stored bytes describes it.
template <typename T>
bool ReadConverting(const TypeTree& tree, const char* name, const std::vector<uint8_t>& bytes, T& record)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource blocks(&buffer);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, buffer.size(), 0, kLabelTempAlloc);
    reader.GetCache().Init(&blocks, 0, buffer.size());
    if (reader.BeginField(name, T::GetSerializedTypeName(), nullptr, true) == kFieldNotFound)
        return false;
    record.Serialize(reader);
    reader.EndField();
    return !reader.HasError();
}

inline std::vector<uint8_t> Fixture(const char* file)
{
    return storedform::Bytes(storedform::Fixture(file));
}
} // namespace storedtest
