#pragma once

// The render thread's side of the threaded device: owns the back-end device and performs the commands
// the client writes into the command stream, one at a time, in order. Without a thread it only creates
// the back-end device. Synchronous commands post the command-done semaphore after their work; CPU fences
// advance a counter the client waits on.
//
// A stream the worker cannot follow (an id it does not know, a failed semaphore wait) marks the device
// lost: the loop stops, and later waits answer at once with failure instead of reading unwritten results.

#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Programs/ComputeResources.h"
#include "Runtime/GfxDevice/Threaded/GeometryJobHandleMap.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/CrossThreadCommandStream.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class GfxDevice;
class GfxRealDevice;
class GpuProgram;
class LockFreeQueue;

// A GPU program the client asks the render thread to create: the creation's arguments (the bytes copied),
// where the program goes and a semaphore of its own that is posted once it is there. The client makes
// the request, sends the command that runs the queue, waits and destroys it.
struct GpuProgramRequest
{
    int32_t type = 0;
    dynamic_array<uint8_t> bytes;
    void* word = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};
// Null (nothing queued, an error logged) when the memory cannot be had.
GpuProgramRequest* EnqueueGpuProgramRequest(LockFreeQueue& queue, int32_t type, const void* bytes, size_t size,
                                            void* word, GpuProgram** result);
// Creates each queued program on the device, oldest first, and posts its request; without a device
// each request is answered with no program.
void ProcessGpuProgramRequests(LockFreeQueue& queue, GfxDevice* device);
void DestroyGpuProgramRequest(GpuProgramRequest* request);

class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "VeltoGfxDeviceWorker";
    static constexpr uint32_t kThreadTempAllocatorSize = 0x40000;

    GfxDeviceWorker(int32_t nestingLevels, CrossThreadCommandStream* clientStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, CrossThreadCommandStream& stream);
    virtual int32_t GetThreadAffinity() const { return -1; }
    virtual int32_t GetThreadPriority() const { return 2; }
    virtual void Run();

    // Creates the back-end device for the renderer; null (nothing changed) when it cannot be made.
    GfxRealDevice* Startup(int32_t renderer, bool startThread);
    // The same with a device made by the caller; the worker owns it from here.
    GfxRealDevice* StartupWithDevice(GfxRealDevice* device, bool startThread);

    // Reads and performs one command; false when the stream can no longer be followed.
    bool RunCommand(CrossThreadCommandStream& stream);

    // False when the device is lost (the wait failed now or earlier): the caller's result was not written.
    bool WaitForCommandDone();
    bool WaitForPresentDone();
    void WaitOnCPUFence(uint32_t fence);

    // Called by the client's thread, the stream's writer: sends the quit command when the loop still
    // runs, then joins. Safe to call twice.
    void StopThread();

    GfxRealDevice* GetDevice() const { return m_Device; }
    bool HasThread() const { return m_Thread != nullptr; }
    bool IsDeviceLost() const { return m_DeviceLost.load(); }
    const std::atomic<bool>& GetDeviceLostFlag() const { return m_DeviceLost; }
    uint32_t GetFenceCounter() const { return m_FenceCounter.load(); }
    // Only before the loop runs (the counter's wrap is otherwise 2^32 fences away).
    void SetFenceCounter(uint32_t value) { m_FenceCounter.store(value); }
    uint32_t GetLastCommand() const { return m_LastCommand; }
    // The draw statistics the last 10109 copied from the back end.
    void GetFrameStats(GfxDeviceStats& destination);
    bool IsQuitRequested() const { return m_Quit.load(); }
    // Where the client queues its program creations (any thread may queue; the worker runs them).
    LockFreeQueue& GetGpuProgramRequests() { return *m_ProgramRequests; }
    // The client's geometry-job handles (a worker made without a client keeps its own).
    void SetGeometryJobHandles(GeometryJobHandleMap* handles) { m_GeometryJobHandles = handles; }

private:
    static void* ThreadMain(void* worker);
    void MarkDeviceLost();
    void AdvanceFence();
    bool Signal(Semaphore& semaphore);
    bool RunOneCommand(CrossThreadCommandStream& stream);
    bool RunResourceCommand(uint32_t id, CrossThreadCommandStream& stream, bool& handled);
    bool RunProgramCommand(uint32_t id, CrossThreadCommandStream& stream, bool& handled);
    // Bulk data by the stream's rule: in place when inline, else staged in the scratch buffer.
    const void* ReadBulk(CrossThreadCommandStream& stream, uint32_t size);
    // A texture upload's data: by address when bit 0 of the upload flags says the caller keeps it alive.
    const void* ReadUploadData(CrossThreadCommandStream& stream, uint32_t flags, uint32_t size);
    // Spins a little before it sleeps: the worker often answers within microseconds, and waking a
    // sleeping thread takes longer than that.
    bool WaitBriefly(Semaphore& semaphore);

    Semaphore m_PresentDone;
    Semaphore m_FenceDone;
    Semaphore m_CommandDone;
    uint32_t m_LastCommand = 0;
    GfxRealDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    CrossThreadCommandStream* m_CurrentStream;
    CrossThreadCommandStream* m_ClientStream;
    int32_t m_NestingLevels;
    std::atomic<uint32_t> m_FenceCounter{0};
    std::atomic<bool> m_Quit{false};
    bool m_UnhandledReported = false;
    // Staged bulk data, 16-byte aligned. Kept after texture uploads until the next present, so a run of
    // uploads (a level load) grows and touches it once, not once per texture.
    struct alignas(16) ScratchBlock
    {
        uint8_t bytes[16];
    };
    dynamic_array<ScratchBlock> m_Scratch;
    // The per-stage values of the last 10037, copied out of the stream: later reads of the same command
    // may release the stream bytes they came from.
    dynamic_array<uint8_t> m_StageValues[6];
    // The lists of the last compute resource update, rebuilt from the stream into memory that is kept.
    struct ComputeResourceLists
    {
        dynamic_array<TextureID> textureIds;
        dynamic_array<int32_t> textureDimensions;
        dynamic_array<uint32_t> textureBindPoints;
        dynamic_array<uint32_t> builtinSamplers;
        dynamic_array<ComputeBufferID> inputIds;
        dynamic_array<uint32_t> inputBindPoints;
        dynamic_array<ComputeBufferCounter> inputCounters;
        dynamic_array<ComputeBufferID> outputBufferIds;
        dynamic_array<TextureID> outputTextureIds;
        dynamic_array<int32_t> outputTextureDimensions;
        dynamic_array<uint32_t> outputBindPoints;
        dynamic_array<ComputeBufferCounter> outputCounters;
    };
    bool ReadComputeResources(CrossThreadCommandStream& stream, ComputeResources& resources);
    ComputeResourceLists m_ComputeResources;
    LockFreeQueue* m_ProgramRequests = nullptr;
    GeometryJobHandleMap m_OwnGeometryJobHandles;
    GeometryJobHandleMap* m_GeometryJobHandles = &m_OwnGeometryJobHandles;
    dynamic_array<GfxGeometryJobRequest> m_GeometryJobRequests;
    std::mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    // The client reads it for every command it writes: last, on a cache line of its own, apart from
    // what the worker writes for every command it runs.
    alignas(64) std::atomic<bool> m_DeviceLost{false};
};
