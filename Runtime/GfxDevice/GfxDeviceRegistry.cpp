#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <atomic>
#include <thread>

namespace
{
std::atomic<GfxDevice*> s_MainDevice{nullptr};
std::atomic<GfxDevice*> s_BackendDevice{nullptr};
std::atomic<std::thread::id> s_BackendOwner{};
std::atomic<int32_t> s_ThreadingMode{kGfxThreadingDirect};
std::atomic<uint32_t> s_DynamicGeometryFrame{0};

uint32_t NextDynamicGeometryFrame()
{
    return s_DynamicGeometryFrame.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

constinit thread_local GfxDevice* t_CurrentGfxDevice = nullptr;

bool HasGfxDevice()
{
    return s_MainDevice.load(std::memory_order_acquire) != nullptr;
}

GfxDevice* CurrentGfxDeviceOrMain()
{
    GfxDevice* device = t_CurrentGfxDevice;
    return device ? device : s_MainDevice.load(std::memory_order_acquire);
}

void SetMainGfxDevice(GfxDevice* device)
{
    s_MainDevice.store(device, std::memory_order_release);
    t_CurrentGfxDevice = device;
}

void BindGfxDeviceToCurrentThread(GfxDevice* device)
{
    t_CurrentGfxDevice = device;
}

GfxDevice* GetBackendGfxDevice()
{
    GfxDevice* backend = s_BackendDevice.load(std::memory_order_acquire);
    return backend ? backend : s_MainDevice.load(std::memory_order_acquire);
}

bool IsBackendGfxDeviceOwnerThread()
{
    if (!s_BackendDevice.load(std::memory_order_acquire))
        return true;
    return s_BackendOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void SetBackendGfxDevice(GfxDevice* device)
{
    s_BackendDevice.store(device, std::memory_order_release);
    TakeBackendGfxDeviceOwnership();
}

void TakeBackendGfxDeviceOwnership()
{
    s_BackendOwner.store(std::this_thread::get_id(), std::memory_order_release);
}

void DestroyBackendGfxDevice()
{
    GfxDevice* backend = s_BackendDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (t_CurrentGfxDevice == backend)
        t_CurrentGfxDevice = nullptr;
    delete backend;
}

void SetGfxThreadingMode(int32_t mode)
{
    s_ThreadingMode.store(mode, std::memory_order_release);
}

int32_t GetGfxThreadingMode()
{
    return s_ThreadingMode.load(std::memory_order_acquire);
}

void DestroyMainGfxDevice()
{
    GfxDevice* main = s_MainDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (t_CurrentGfxDevice == main)
        t_CurrentGfxDevice = nullptr;
    delete main;
    GetGraphicsCaps().ReleaseStrings();
    DestroyTextureIdMap();
}

void SyncCurrentDeviceGeometryJobs()
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->WaitAllGeometryJobFences();
}

void EndOfFrameDynamicGeometryStep()
{
    GfxDevice* device = CurrentGfxDevice();
    if (!device || device->StepsDynamicGeometryAtEndOfFrame())
        return;
    device->WaitAllGeometryJobFences();
    device->DynamicGeometryFrameStep(int32_t(NextDynamicGeometryFrame()));
}

void FinishFrameGeometry()
{
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return;
    device->ReleaseAllGeometryJobs();
    if (!device->StepsDynamicGeometryAtEndOfFrame())
        return;
    if (device->IsNativeGraphicsJobs())
        device->WaitAllGeometryJobFences();
    device->DynamicGeometryFrameStep(int32_t(NextDynamicGeometryFrame()));
}

uint32_t GetDynamicGeometryFrameNumber()
{
    return s_DynamicGeometryFrame.load(std::memory_order_relaxed);
}
