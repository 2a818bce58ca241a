#pragma once

// Reading and writing stored records in tests: the checked-in fixtures (written by
// Tests/Data/make_mesh_fixtures.py), a record written to memory, and a record read back by any visitor.

#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storedform
{
inline dynamic_array<uint8_t> Fixture(const std::string& name)
{
    const std::string bytes = ReadFileBytes(SourceTreePath("Runtime/Graphics/Mesh/Tests/Data/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    dynamic_array<uint8_t> out(kLabelTempAlloc);
    for (char c : bytes)
        out.push_back(uint8_t(c));
    return out;
}

template <typename T>
dynamic_array<uint8_t> Write(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    MemoryBlockSink sink(&bytes);
    DirectWriter writer(flags);
    writer.Init(&sink);
    value.Serialize(writer);
    EXPECT_TRUE(writer.Complete());
    return bytes;
}

// Reads value with a direct reader (swapping or not) over all the bytes; returns the end position.
template <class Reader, typename T>
uint32_t Read(T& value, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryBlockSource source(&bytes);
    Reader reader(flags | (Reader::kIsSwapping ? kSerializeSwapByteOrder : 0), kLabelTempAlloc);
    reader.Init(&source, 0, bytes.size());
    value.Serialize(reader);
    return reader.End();
}

template <typename T>
void BuildTree(T& value, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0, &value, int32_t(sizeof(T)));
    builder.BeginField("Base", T::GetSerializedTypeName(), &value, 0);
    value.Serialize(builder);
    builder.EndField();
}

// Reads value by name over bytes laid out by the stored tree (whose root is the value's own node).
template <typename T>
bool ReadConverting(T& value, const TypeTree& tree, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryBlockSource source(&bytes);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), flags, kLabelTempAlloc);
    reader.GetCache().Init(&source, 0, bytes.size());
    bool found = reader.BeginField("Base", T::GetSerializedTypeName(), nullptr, true) != kFieldNotFound;
    if (found)
    {
        value.Serialize(reader);
        reader.EndField();
    }
    reader.GetCache().End();
    return found && !reader.HasError();
}

inline std::vector<uint8_t> Bytes(const uint8_t* data, size_t size)
{
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + size);
}
inline std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& bytes)
{
    return Bytes(bytes.data(), bytes.size());
}
} // namespace storedform
