#pragma once

// A pointer stored as the distance from itself to its target, so a blob of records linked by these
// can be moved in memory as a whole. 0 is null (nothing points at itself). This player's blobs use the
// 4-byte form.

#include <cstddef>
#include <cstdint>

template <typename T>
class OffsetPtr
{
public:
    using value_type = T;

    OffsetPtr() = default;
    // A copy points at the same target, from its own position.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + m_Offset);
    }
    void Set(const T* target)
    {
        m_Offset = target == nullptr
                       ? 0
                       : int32_t(reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }

    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    int32_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 4, "the narrow offset form is 4 bytes");
