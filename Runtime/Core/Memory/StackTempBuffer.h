#pragma once

// A short-lived array: on the stack while it needs no more than 1996 bytes, else allocated under
// "TempAlloc" and freed when the buffer goes out of scope.

#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstdint>

template <typename T>
class StackTempBuffer
{
public:
    static constexpr uint32_t kStackBytes = 1996;

    explicit StackTempBuffer(uint32_t count)
    {
        if (uint64_t(count) * sizeof(T) > kStackBytes)
            m_Heap = static_cast<T*>(MallocWithLabel(size_t(count) * sizeof(T), alignof(T), kLabelTempAlloc));
        m_Data = m_Heap != nullptr ? m_Heap : reinterpret_cast<T*>(m_Stack);
    }
    ~StackTempBuffer() { FreeWithLabel(m_Heap, kLabelTempAlloc); }
    StackTempBuffer(const StackTempBuffer&) = delete;
    StackTempBuffer& operator=(const StackTempBuffer&) = delete;

    T& operator[](uint32_t index) { return m_Data[index]; }
    T* data() { return m_Data; }
    bool IsOnStack() const { return m_Heap == nullptr; }

protected:
    // For lists that start on the stack and move to the heap only once they outgrow it.
    struct Deferred
    {
    };
    StackTempBuffer(uint32_t, Deferred) : m_Data(reinterpret_cast<T*>(m_Stack)) {}
    void MoveToHeap(uint32_t count, uint32_t used)
    {
        m_Heap = static_cast<T*>(MallocWithLabel(size_t(count) * sizeof(T), alignof(T), kLabelTempAlloc));
        for (uint32_t i = 0; i < used; ++i)
            m_Heap[i] = m_Data[i];
        m_Data = m_Heap;
    }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Heap = nullptr;
    T* m_Data;
};
