#include "Runtime/Core/Memory/GrowableBuffer.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

namespace
{
constexpr uint32_t kBufferAlignment = 64;
} // namespace

GrowableBuffer::GrowableBuffer(MemoryLabel label, uint32_t initialCapacity, uint32_t growStep)
    : m_Label(label), m_GrowStep(growStep)
{
    m_Data = static_cast<uint8_t*>(MallocWithLabel(initialCapacity, kBufferAlignment, label, 0, __FILE__, __LINE__));
    m_Capacity = m_Data != nullptr ? initialCapacity : 0;
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& source) : m_Label(source.m_Label), m_GrowStep(source.m_GrowStep)
{
    m_Data =
        static_cast<uint8_t*>(MallocWithLabel(source.m_Capacity, kBufferAlignment, m_Label, 0, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return;
    m_Capacity = source.m_Capacity;
    m_Used = source.m_Used;
    if (m_Used != 0)
        std::memcpy(m_Data, source.m_Data, m_Used);
}

void GrowableBuffer::Release()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Used = 0;
}

bool GrowableBuffer::Grow(uint32_t from, uint32_t to)
{
    uint32_t need = to > from ? to - from : 0;
    uint64_t capacity = uint64_t(m_Capacity) + (need > m_GrowStep ? need : m_GrowStep);
    if (capacity > UINT32_MAX)
        return false;
    void* grown = ReallocWithLabel(m_Data, size_t(capacity), kBufferAlignment, m_Label, 0, __FILE__, __LINE__);
    if (grown == nullptr)
        return false;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = uint32_t(capacity);
    return true;
}

bool GrowableBuffer::Write(const void* data, uint32_t length)
{
    if (!Reserve(m_Used, length))
        return false;
    if (length != 0)
        std::memcpy(m_Data + m_Used, data, length);
    m_Used += length;
    return true;
}
