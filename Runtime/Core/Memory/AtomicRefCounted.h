#pragma once

// The shape of objects shared between threads and owned by whoever holds them: the label the object
// was allocated with and an atomic count of holders that starts at 1 (the creator's reference). The
// release that brings the count to 0 destroys the object and frees it under its stored label, on
// whatever thread that release happens. Objects are made with VELTO_NEW under the label they are given.

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <atomic>
#include <cstdint>

class AtomicRefCounted
{
public:
    AtomicRefCounted(const AtomicRefCounted&) = delete;
    AtomicRefCounted& operator=(const AtomicRefCounted&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this release destroyed the object. Inline: holders on several threads take and drop
    // references per draw, and only the last release needs the call.
    bool Release()
    {
        // Release ordering publishes this holder's writes; the last holder acquires them all before the
        // destructor runs.
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return false;
        DestroyAndFree();
        return true;
    }

    int32_t RefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

protected:
    explicit AtomicRefCounted(MemoryLabel label) : m_Label(label) {}
    // Only Release destroys a shared object.
    virtual ~AtomicRefCounted() = default;

private:
    void DestroyAndFree();

    MemoryLabel m_Label;
    std::atomic<int32_t> m_RefCount{1};
};

// Releases a reference when non-null.
inline void ReleaseIfNotNull(AtomicRefCounted* object)
{
    if (object != nullptr)
        object->Release();
}
