#pragma once

// The only place the memory manager touches the C library allocator: every allocator takes its own
// large blocks, pools and bookkeeping from here.
//
//   SystemMemoryAllocate(size)          memalign with alignment 16; null on failure
//   SystemMemoryResize(p, size)         realloc; null on failure (p stays valid)
//   SystemMemoryRelease(p)              free; null is ignored
//   SystemMemoryAllocateZeroed(n, size) n * size zero-filled bytes at alignment 16; when the product
//                                       does not fit in 32 bits it reports "Overflow in memory
//                                       allocator." (error) and returns null
//
// Test seam: SetSystemMemoryHooks replaces the three C library calls (the zeroed variant allocates
// through the allocate hook), so tests can refuse or grant chosen sizes; it returns the previous hooks.
// A hook left null keeps the C library call. Hooks are process-wide: install them only while no
// other thread allocates through these primitives, and restore them before the test ends.

#include <cstddef>

struct SystemMemoryHooks
{
    void* (*allocate)(size_t size) = nullptr;
    void* (*resize)(void* p, size_t size) = nullptr;
    void (*release)(void* p) = nullptr;
};

void* SystemMemoryAllocate(size_t size);
void* SystemMemoryResize(void* p, size_t size);
void SystemMemoryRelease(void* p);
void* SystemMemoryAllocateZeroed(size_t count, size_t size);

SystemMemoryHooks SetSystemMemoryHooks(const SystemMemoryHooks& hooks);

// Installs hooks for a scope and restores the previous ones at its end.
class ScopedSystemMemoryHooks
{
public:
    explicit ScopedSystemMemoryHooks(const SystemMemoryHooks& hooks) : m_Previous(SetSystemMemoryHooks(hooks)) {}
    ~ScopedSystemMemoryHooks() { SetSystemMemoryHooks(m_Previous); }
    ScopedSystemMemoryHooks(const ScopedSystemMemoryHooks&) = delete;
    ScopedSystemMemoryHooks& operator=(const ScopedSystemMemoryHooks&) = delete;

private:
    SystemMemoryHooks m_Previous;
};
