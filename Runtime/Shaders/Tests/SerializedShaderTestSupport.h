#pragma once

// What the serialized shader record tests share: bytes laid out by hand in either byte order, and one
// record run through each visitor.

#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace serializedtest
{
// Stored values appended one by one, as the tables of the format list them.
class Bytes
{
public:
    explicit Bytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    Bytes& U8(uint8_t value)
    {
        data.push_back(value);
        return *this;
    }
    Bytes& U16(uint16_t value) { return Word(value, 2); }
    Bytes& U32(uint32_t value) { return Word(value, 4); }
    Bytes& I32(int32_t value) { return Word(uint32_t(value), 4); }
    Bytes& F32(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return Word(word, 4);
    }
    Bytes& Pad4()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    Bytes& Text(const char* text)
    {
        uint32_t length = uint32_t(std::strlen(text));
        U32(length);
        data.insert(data.end(), text, text + length);
        return Pad4();
    }
    // A render state number: its value and the name of its property.
    Bytes& Value(float value, const char* name = "<noninit>") { return F32(value).Text(name); }

    std::vector<uint8_t> data;

private:
    Bytes& Word(uint32_t value, int32_t size)
    {
        for (int32_t i = 0; i < size; ++i)
        {
            int32_t shift = m_BigEndian ? (size - 1 - i) * 8 : i * 8;
            data.push_back(uint8_t(value >> shift));
        }
        return *this;
    }
    bool m_BigEndian;
};

// The stream form of a newly constructed pass state (every target blending 1, 0, 1, 0, 0, 0, 15).
inline void AppendDefaultState(Bytes& bytes, const char* name = "")
{
    bytes.Text(name);
    for (int32_t target = 0; target < 8; ++target)
    {
        for (float value : {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 15.0f})
            bytes.Value(value);
    }
    bytes.U8(0).Pad4();
    // Depth and raster, stencil, masks and reference, fog, fog colour with its name.
    for (int32_t i = 0; i < 6 + 12 + 3 + 3 + 4; ++i)
        bytes.Value(0.0f);
    bytes.Text("<noninit>");
    bytes.I32(0).I32(0).U32(0).I32(0).U8(0).Pad4();
}

// A record read back with the converting reader from its own type tree and bytes.
template <typename T>
bool ReadConverting(T& source, T& destination)
{
    convertingtest::StoredObject stored("Base", T::GetSerializedTypeName());
    convertingtest::StoredObject::Store(stored, source);
    convertingtest::OpenedReader opened(stored);
    opened.reader.Transfer(destination, "Base");
    return !opened.reader.HasError();
}
} // namespace serializedtest
