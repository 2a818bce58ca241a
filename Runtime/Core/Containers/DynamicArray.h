#pragma once

// The engine's growable array of plain elements, with the memory label of its element memory. It can
// also run over memory it does not own (a caller's buffer): bit 31 of the capacity marks that memory,
// which is never freed and is copied into owned memory the first time the array must grow.
// push_back doubles the capacity (0 gives 1); reserve and resize allocate exactly what they are asked.
// Elements move by byte copy, no constructors or destructors run. Growth that cannot be had (an
// allocation failure, or a size beyond 32 bits or bit 30 of the capacity) returns false and leaves the
// array as it was.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace detail
{
constexpr uint32_t kDynamicArrayNotOwned = 0x80000000u;
constexpr uint32_t kDynamicArrayCapacityMask = 0x7FFFFFFFu;

// Gives the elements memory for exactly count elements when the capacity is below count; false (and
// nothing changed) when that cannot be had. One instance serves every element type.
bool DynamicArrayReserve(void*& data, uint32_t& capacity, uint32_t size, uint32_t count, uint32_t elementSize,
                         uint32_t alignment, MemoryLabel label);
// Frees owned element memory; memory the array does not own is left alone.
void DynamicArrayFree(void* data, uint32_t capacity, MemoryLabel label);
} // namespace detail

template <typename T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds plain elements moved by byte copy");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    explicit dynamic_array(MemoryLabel label = kLabelDynamicArray) : m_Label(label) {}
    // An exact copy under the source's label.
    dynamic_array(const dynamic_array& source) : m_Label(source.m_Label) { assign(source.begin(), source.end()); }
    dynamic_array(dynamic_array&& source) noexcept
        : m_Data(source.m_Data), m_Label(source.m_Label), m_Size(source.m_Size), m_Capacity(source.m_Capacity)
    {
        source.m_Data = nullptr;
        source.m_Size = 0;
        source.m_Capacity = 0;
    }
    ~dynamic_array() { detail::DynamicArrayFree(m_Data, m_Capacity, m_Label); }

    // Assignment keeps this array's label.
    dynamic_array& operator=(const dynamic_array& source)
    {
        if (this != &source)
            assign(source.begin(), source.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& source) noexcept
    {
        if (this == &source)
            return *this;
        // Owned memory changes hands only between arrays of one label: it is freed under its own.
        if (source.m_Label != m_Label && (source.m_Capacity & detail::kDynamicArrayNotOwned) == 0)
            return *this = static_cast<const dynamic_array&>(source);
        detail::DynamicArrayFree(m_Data, m_Capacity, m_Label);
        m_Data = source.m_Data;
        m_Size = source.m_Size;
        m_Capacity = source.m_Capacity;
        source.m_Data = nullptr;
        source.m_Size = 0;
        source.m_Capacity = 0;
        return *this;
    }

    // Capacity at least count, allocated exactly; never shrinks.
    bool reserve(uint32_t count)
    {
        void* data = m_Data;
        bool done = detail::DynamicArrayReserve(data, m_Capacity, m_Size, count, sizeof(T), alignof(T), m_Label);
        m_Data = static_cast<T*>(data);
        return done;
    }

    bool push_back(const T& value)
    {
        if (m_Size < capacity())
        {
            m_Data[m_Size++] = value;
            return true;
        }
        return GrowAndPushBack(value);
    }
    void pop_back() { --m_Size; }

    // Size count; new elements are left as they are.
    bool resize_uninitialized(uint32_t count)
    {
        if (count > capacity() && !reserve(count))
            return false;
        m_Size = count;
        return true;
    }
    // Size count; new elements are set to value.
    bool resize(uint32_t count, const T& value = T())
    {
        uint32_t oldSize = m_Size;
        if (!resize_uninitialized(count))
            return false;
        for (uint32_t i = oldSize; i < count; ++i)
            m_Data[i] = value;
        return true;
    }

    // Exactly the elements of [first, last); they must not lie inside this array.
    bool assign(const T* first, const T* last)
    {
        uint32_t count = uint32_t(last - first);
        if (count > capacity() && !reserve(count))
            return false;
        if (count != 0)
            std::memcpy(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
        return true;
    }

    // Frees owned memory, then runs over the caller's count elements without owning them.
    void assign_external(T* elements, uint32_t count)
    {
        detail::DynamicArrayFree(m_Data, m_Capacity, m_Label);
        m_Data = elements;
        m_Size = count;
        m_Capacity = (count & detail::kDynamicArrayCapacityMask) | detail::kDynamicArrayNotOwned;
    }

    // Frees owned memory; the array is empty with no memory afterwards.
    void clear()
    {
        detail::DynamicArrayFree(m_Data, m_Capacity, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // The label of the element memory; change it only while the array holds no memory.
    void SetLabel(MemoryLabel label) { m_Label = label; }
    MemoryLabel GetLabel() const { return m_Label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    uint32_t size() const { return m_Size; }
    uint32_t capacity() const { return m_Capacity & detail::kDynamicArrayCapacityMask; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return (m_Capacity & detail::kDynamicArrayNotOwned) == 0; }

    // No index checks.
    T& operator[](uint32_t index) { return m_Data[index]; }
    const T& operator[](uint32_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    bool GrowAndPushBack(const T& value)
    {
        // The value may be one of this array's elements: take it before the memory moves.
        T copy = value;
        uint32_t current = capacity();
        uint64_t doubled = current == 0 ? 1 : uint64_t(current) * 2;
        if (doubled > detail::kDynamicArrayCapacityMask)
            doubled = uint64_t(detail::kDynamicArrayCapacityMask) + 1; // refused by reserve
        if (!reserve(uint32_t(doubled)))
            return false;
        m_Data[m_Size++] = copy;
        return true;
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    uint32_t m_Size = 0;
    // Bits 0 to 30: elements the memory holds; bit 31: the memory is not owned.
    uint32_t m_Capacity = 0;

    friend struct DynamicArrayLayout;
};

// Serialized data and the managed runtime see arrays in place.
struct DynamicArrayLayout
{
    static_assert(sizeof(dynamic_array<int>) == 16);
    static_assert(offsetof(dynamic_array<int>, m_Data) == 0 && offsetof(dynamic_array<int>, m_Label) == 4);
    static_assert(offsetof(dynamic_array<int>, m_Size) == 8 && offsetof(dynamic_array<int>, m_Capacity) == 12);
};
