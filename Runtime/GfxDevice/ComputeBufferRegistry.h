#pragma once

// The device's buffers by native handle (the GL buffer name, or a back end's own handle), for the queries
// other threads may make; a back end registers a buffer when its storage is known and removes it before
// the buffer goes. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>

struct GfxBuffer;

class ComputeBufferRegistry
{
public:
    void Register(uintptr_t nativeHandle, GfxBuffer* buffer);
    // Removes every handle registered for the buffer.
    void Unregister(GfxBuffer* buffer);
    GfxBuffer* FindByNativeHandle(uintptr_t nativeHandle) const;
    void Clear();
    size_t Count() const;

private:
    mutable std::mutex m_Mutex;
    std::map<uintptr_t, GfxBuffer*> m_ByHandle;
    std::multimap<GfxBuffer*, uintptr_t> m_ByBuffer;
};
