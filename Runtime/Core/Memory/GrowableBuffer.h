#pragma once

// A byte buffer (64-byte aligned) that grows by at least a fixed step. Writers reserve before they
// write: Write grows the buffer when the bytes do not fit, then copies them at the used size.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>
#include <cstring>

class GrowableBuffer
{
public:
    GrowableBuffer(MemoryLabel label, uint32_t initialCapacity, uint32_t growStep);
    // The same label, capacity, used size and step, over a copy of the used bytes.
    GrowableBuffer(const GrowableBuffer& source);
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer() { Release(); }

    // Frees the data; the buffer is empty with no capacity afterwards.
    void Release();
    // Grows the capacity by the larger of the step and to - from. On failure (reported by the
    // allocation) the data and the capacity stay as they were and the answer is false.
    bool Grow(uint32_t from, uint32_t to);

    // Appends length bytes at the used size; false, with nothing written, when the room cannot be had.
    bool Write(const void* data, uint32_t length);
    // Appends a word-sized record at the used size rounded up to a multiple of 4.
    template <typename T>
    bool WriteAligned(const T& value)
    {
        static_assert(sizeof(T) % 4 == 0, "word-sized records only");
        uint32_t position = (m_Used + 3) & ~3u;
        if (!Reserve(position, sizeof(T)))
            return false;
        std::memcpy(m_Data + position, &value, sizeof(T));
        m_Used = position + sizeof(T);
        return true;
    }

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetUsedSize() const { return m_Used; }
    uint32_t GetGrowStep() const { return m_GrowStep; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    bool Reserve(uint32_t position, uint32_t length)
    {
        if (uint64_t(position) + length <= m_Capacity)
            return true;
        if (uint64_t(position) + length > UINT32_MAX)
            return false;
        // A record placed past the used size may need a second step when the step is small.
        uint32_t end = position + length;
        return Grow(position, end) && (end <= m_Capacity || Grow(m_Capacity, end));
    }

    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Used = 0;
    uint32_t m_GrowStep;
};
