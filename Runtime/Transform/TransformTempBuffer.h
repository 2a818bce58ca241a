#pragma once

// A short-lived array of the transform code: on the stack while it needs fewer than 2000 bytes, else
// allocated under "TempAlloc" and freed when the buffer goes out of scope.

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstdint>

template <typename T>
class TransformTempBuffer
{
public:
    static constexpr uint32_t kStackBytes = 1996;

    explicit TransformTempBuffer(uint32_t count)
    {
        if (uint64_t(count) * sizeof(T) > kStackBytes)
            m_Heap = static_cast<T*>(MallocWithLabel(size_t(count) * sizeof(T), alignof(T), kLabelTempAlloc));
        m_Data = m_Heap != nullptr ? m_Heap : reinterpret_cast<T*>(m_Stack);
    }
    ~TransformTempBuffer() { FreeWithLabel(m_Heap, kLabelTempAlloc); }
    TransformTempBuffer(const TransformTempBuffer&) = delete;
    TransformTempBuffer& operator=(const TransformTempBuffer&) = delete;

    T& operator[](uint32_t index) { return m_Data[index]; }
    T* data() { return m_Data; }
    bool IsOnStack() const { return m_Heap == nullptr; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Heap = nullptr;
    T* m_Data;
};
