#pragma once

// What the load pipeline needs of modules above it, installed in their InterfaceSlot by those modules.
// Without an installed service: no upload fences (every object integrates at once) and no procedural
// material work.

#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <atomic>
#include <cstdint>

class Object;

// A texture's pending upload: its upload record and the record's serial when the upload was asked for.
struct AsyncUploadFence
{
    const void* record = nullptr;
    int32_t serial = 0;
};

class IAsyncUploadManager
{
public:
    virtual ~IAsyncUploadManager() = default;
    // The main-thread step of each integration step (the upload time slice of the quality level).
    virtual void Update() = 0;
    // (null, 0) for an object without an upload.
    virtual AsyncUploadFence GetUploadFence(Object& object) = 0;
    virtual bool IsFenceComplete(const AsyncUploadFence& fence) = 0;
    // Closes the handle uploads keep on the file once none uses it (asset bundle unloading); the
    // manager reports a handle still in use itself.
    virtual void CloseFile(const char* path) {}
};

class ISubstanceSystem
{
public:
    virtual ~ISubstanceSystem() = default;
    virtual bool HasPendingWork() = 0;
    // The main-thread step; force is the stopping flag of the integration step.
    virtual void Update(bool force) = 0;

    // Counted up by every object load operation on the loading thread; a procedural material records
    // the value when it is made on another thread.
    std::atomic<int32_t> loadCounter{0};
};

inline AsyncUploadFence GetUploadFenceOf(Object& object)
{
    IAsyncUploadManager* uploads = InterfaceSlot<IAsyncUploadManager>::Get();
    return uploads != nullptr ? uploads->GetUploadFence(object) : AsyncUploadFence{};
}

inline bool IsUploadFenceComplete(const AsyncUploadFence& fence)
{
    IAsyncUploadManager* uploads = InterfaceSlot<IAsyncUploadManager>::Get();
    return uploads == nullptr || uploads->IsFenceComplete(fence);
}

inline void CloseUploadFile(const char* path)
{
    if (IAsyncUploadManager* uploads = InterfaceSlot<IAsyncUploadManager>::Get())
        uploads->CloseFile(path);
}

inline ISubstanceSystem* GetSubstanceSystem()
{
    return InterfaceSlot<ISubstanceSystem>::Get();
}
