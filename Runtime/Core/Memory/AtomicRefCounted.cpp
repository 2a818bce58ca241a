#include "Runtime/Core/Memory/AtomicRefCounted.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"

void AtomicRefCounted::DestroyAndFree()
{
    MemoryLabel label = m_Label;
    // A derived object may not start at this base: free the most derived object's address.
    void* block = dynamic_cast<void*>(this);
    this->~AtomicRefCounted();
    FreeWithLabel(block, label);
}
