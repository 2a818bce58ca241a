#pragma once

// The process-wide accessors through which the engine reaches its graphics device: the main device, the
// back-end device behind a client and the thread that owns it, the device bound to each thread, and the
// threading mode chosen at start-up.

#include <cstdint>

class GfxDevice;

enum GfxThreadingMode : int32_t
{
    kGfxThreadingDirect = 0,
    kGfxThreadingClientWithWorker = 1,
    kGfxThreadingClientWithoutWorker = 2,
};

bool HasGfxDevice();

// The device bound to the calling thread. Read inline: every rendering call starts with it.
extern constinit thread_local GfxDevice* t_CurrentGfxDevice;
// The device bound to the calling thread, null when none.
inline GfxDevice* CurrentGfxDevice()
{
    return t_CurrentGfxDevice;
}
GfxDevice* CurrentGfxDeviceOrMain();
// Stores the main device and binds it to the calling thread.
void SetMainGfxDevice(GfxDevice* device);
// Binds a device (or null) to the calling thread.
void BindGfxDeviceToCurrentThread(GfxDevice* device);

// The back-end device when one is set, else the main device.
GfxDevice* GetBackendGfxDevice();
bool IsBackendGfxDeviceOwnerThread();
void SetBackendGfxDevice(GfxDevice* device);
void TakeBackendGfxDeviceOwnership();
void DestroyBackendGfxDevice();

void SetGfxThreadingMode(int32_t mode);
int32_t GetGfxThreadingMode();

// Destroys the main device and the process-wide tables that live as long as it.
void DestroyMainGfxDevice();
// Waits for the geometry jobs of the calling thread's device.
void SyncCurrentDeviceGeometryJobs();
// The per-frame dynamic-geometry step for devices that do not step it in their own end of frame.
void EndOfFrameDynamicGeometryStep();
// The geometry half of the player loop's end of frame on the calling thread's device: its geometry jobs are
// released; a device that steps its dynamic geometry itself (StepsDynamicGeometryAtEndOfFrame) then waits
// for its job fences when it runs native graphics jobs and steps to the next frame number.
void FinishFrameGeometry();
// The frame number the next dynamic-geometry step hands out; each step takes one.
uint32_t GetDynamicGeometryFrameNumber();
