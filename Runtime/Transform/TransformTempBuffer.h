#pragma once

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Memory/StackTempBuffer.h"

#include <cstdint>

// The transform code's short-lived arrays: stack memory first, "TempAlloc" beyond it.
template <typename T>
using TransformTempBuffer = StackTempBuffer<T>;

// A list of at most maxCount entries that stays on the stack until it outgrows it: most subtrees hold
// few entries however large they are, so the heap is touched only when needed.
template <typename T>
class TransformTempList : public TransformTempBuffer<T>
{
    using Base = TransformTempBuffer<T>;

public:
    explicit TransformTempList(uint32_t maxCount) : Base(maxCount, typename Base::Deferred{}), m_MaxCount(maxCount) {}

    void push_back(const T& value)
    {
        if (m_Size == Base::kStackBytes / sizeof(T) && Base::IsOnStack())
            Base::MoveToHeap(m_MaxCount, m_Size);
        (*this)[m_Size++] = value;
    }
    uint32_t size() const { return m_Size; }

private:
    uint32_t m_MaxCount;
    uint32_t m_Size = 0;
};

// A last-in first-out stack for the walks of the transform code: on the stack until it outgrows it,
// then on the heap under "TempAlloc", doubling. Trees read from files may be deeper than the thread's
// stack allows recursion, and their size is not known before the walk.
template <typename T>
class TransformTempStack
{
public:
    static constexpr uint32_t kStackCount = TransformTempBuffer<T>::kStackBytes / sizeof(T);

    TransformTempStack() = default;
    ~TransformTempStack() { FreeWithLabel(m_Heap, kLabelTempAlloc); }
    TransformTempStack(const TransformTempStack&) = delete;
    TransformTempStack& operator=(const TransformTempStack&) = delete;

    void push_back(const T& value)
    {
        if (m_Size == m_Capacity)
            Grow();
        m_Data[m_Size++] = value;
    }
    T& back() { return m_Data[m_Size - 1]; }
    T& operator[](uint32_t index) { return m_Data[index]; }
    void pop_back() { --m_Size; }
    bool empty() const { return m_Size == 0; }
    uint32_t size() const { return m_Size; }
    bool IsOnStack() const { return m_Heap == nullptr; }

private:
    void Grow()
    {
        const uint32_t capacity = m_Capacity * 2;
        T* heap = static_cast<T*>(MallocWithLabel(size_t(capacity) * sizeof(T), alignof(T), kLabelTempAlloc));
        for (uint32_t i = 0; i < m_Size; ++i)
            heap[i] = m_Data[i];
        FreeWithLabel(m_Heap, kLabelTempAlloc);
        m_Heap = heap;
        m_Data = heap;
        m_Capacity = capacity;
    }

    alignas(16) unsigned char m_Stack[kStackCount * sizeof(T)];
    T* m_Heap = nullptr;
    T* m_Data = reinterpret_cast<T*>(m_Stack);
    uint32_t m_Capacity = kStackCount;
    uint32_t m_Size = 0;
};
