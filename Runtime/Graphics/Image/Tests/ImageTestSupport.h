#pragma once

// Helpers shared by the image tests.

#include <cstdint>
#include <random>
#include <vector>

// Reproducible pixel bytes: the same seed gives the same bytes on every run.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Builds a 128-bit block least significant bit first, as the BC6H and BC7 formats store their fields.
class BlockBitWriter
{
public:
    BlockBitWriter& Put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Position)
            if ((value >> i) & 1u)
                m_Bytes[m_Position / 8] |= uint8_t(1u << (m_Position % 8));
        return *this;
    }
    const uint8_t* Data() const { return m_Bytes; }

private:
    uint8_t m_Bytes[16] = {};
    int m_Position = 0;
};
