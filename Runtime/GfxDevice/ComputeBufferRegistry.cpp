#include "Runtime/GfxDevice/ComputeBufferRegistry.h"

void ComputeBufferRegistry::Register(uintptr_t nativeHandle, GfxBuffer* buffer)
{
    if (!buffer || nativeHandle == 0)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto existing = m_ByHandle.find(nativeHandle);
    if (existing != m_ByHandle.end())
    {
        if (existing->second == buffer)
            return;
        // A handle names one buffer: a reused GL name moves to its new owner.
        auto range = m_ByBuffer.equal_range(existing->second);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == nativeHandle)
            {
                m_ByBuffer.erase(it);
                break;
            }
    }
    m_ByHandle[nativeHandle] = buffer;
    m_ByBuffer.emplace(buffer, nativeHandle);
}

void ComputeBufferRegistry::Unregister(GfxBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto range = m_ByBuffer.equal_range(buffer);
    for (auto it = range.first; it != range.second; ++it)
        m_ByHandle.erase(it->second);
    m_ByBuffer.erase(range.first, range.second);
}

GfxBuffer* ComputeBufferRegistry::FindByNativeHandle(uintptr_t nativeHandle) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_ByHandle.find(nativeHandle);
    return it != m_ByHandle.end() ? it->second : nullptr;
}

void ComputeBufferRegistry::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ByHandle.clear();
    m_ByBuffer.clear();
}

size_t ComputeBufferRegistry::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ByHandle.size();
}
