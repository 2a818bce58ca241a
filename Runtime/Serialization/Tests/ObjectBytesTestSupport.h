#pragma once

// An object's stored bytes as a plain vector for tests: written, read back, and read as a file of the
// other byte order would hold them.

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace serialtest
{
using Bytes = std::vector<uint8_t>;

inline Bytes WriteObjectBytes(Object& object, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(object, buffer, flags));
    return Bytes(buffer.begin(), buffer.end());
}

inline bool ReadObjectBytes(Object& object, const Bytes& bytes, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    return ReadObjectFromMemory(object, buffer, flags);
}

// True when the swapped reader took every byte without an error.
inline bool ReadObjectBytesSwapped(Object& object, const Bytes& bytes)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource source(&buffer);
    SwappingDirectReader reader(kSerializeSwapByteOrder, object.GetMemoryLabel());
    reader.Init(&source, 0, buffer.size());
    object.ReadSerializedSwapped(reader);
    return !reader.HasError() && reader.End() == buffer.size();
}
} // namespace serialtest
