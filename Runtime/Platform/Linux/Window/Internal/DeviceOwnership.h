#pragma once

// Holds the back-end device's thread ownership for a scope when the calling thread does not already own
// it; does nothing without a device.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

class ScopedDeviceOwnership
{
public:
    ScopedDeviceOwnership()
    {
        if (HasGfxDevice() && !IsBackendGfxDeviceOwnerThread())
        {
            m_Device = CurrentGfxDeviceOrMain();
            if (m_Device)
                m_Device->AcquireThreadOwnership();
        }
    }
    ~ScopedDeviceOwnership()
    {
        if (m_Device)
            m_Device->ReleaseThreadOwnership();
    }
    ScopedDeviceOwnership(const ScopedDeviceOwnership&) = delete;
    ScopedDeviceOwnership& operator=(const ScopedDeviceOwnership&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};
