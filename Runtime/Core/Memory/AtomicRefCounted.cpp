#include "Runtime/Core/Memory/AtomicRefCounted.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

bool AtomicRefCounted::Release()
{
    // Release ordering publishes this holder's writes; the last holder acquires them all before the
    // destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    MemoryLabel label = m_Label;
    // A derived object may not start at this base: free the most derived object's address.
    void* block = dynamic_cast<void*>(this);
    this->~AtomicRefCounted();
    FreeWithLabel(block, label);
    return true;
}
