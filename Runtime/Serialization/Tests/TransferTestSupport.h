#pragma once

// Runs one value's Serialize through the direct visitors over a byte vector.

#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"

#include <cstdint>
#include <vector>

namespace transfertest
{
template <typename T>
std::vector<uint8_t> WriteBytes(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(flags);
    writer.Init(&sink);
    writer.Transfer(value, "Base");
    writer.Complete();
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Reads value from the bytes; returns the reader's final position (-1 when it failed).
template <typename Reader, typename T>
int64_t ReadBytesWith(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource source(&buffer);
    Reader reader(flags);
    reader.Init(&source, 0, buffer.size());
    reader.Transfer(value, "Base");
    uint32_t end = reader.End();
    return reader.HasError() ? -1 : int64_t(end);
}

template <typename T>
int64_t ReadBytes(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0)
{
    return ReadBytesWith<DirectReader>(bytes, value, flags);
}
} // namespace transfertest
