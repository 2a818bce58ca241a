#pragma once

// What the device asks of modules above it, installed in their InterfaceSlot by those modules: the
// asynchronous texture upload manager (texture code) and the active VR device (VR code). Without one the
// device's slots that use it do nothing (upload calls) or answer null (VR events).

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

class GfxDevice;

class IGfxAsyncUploadManager
{
public:
    virtual ~IGfxAsyncUploadManager() = default;
    // Processes queued uploads on the device for at most the time slice.
    virtual void TimeSlice(GfxDevice& device, int32_t mode, uint32_t timeSliceMs, uint32_t bufferSizeMB) = 0;
    // False while the asset's upload stamp still equals the given stamp.
    virtual bool IsDone(uint32_t stamp, const void* asset) = 0;
    // Blocks until the manager's current step ends.
    virtual void Wait() = 0;
};

class IGfxVRDevice
{
public:
    virtual ~IGfxVRDevice() = default;
    virtual void* SendDeviceEvent(int32_t eventCode, void* data) = 0;
};
