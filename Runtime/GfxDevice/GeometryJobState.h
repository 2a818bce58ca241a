#pragma once

// The device's geometry-job bookkeeping: the records of mapped buffers and their job tickets, the job
// handles, the pending dynamic chunk that a job group fills and the fences of asynchronous back-end work.
// Included only inside the device library.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/TaggedIndexAllocator.h"
#include "Runtime/Core/Jobs/JobWorkerPool.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"

class GfxDevice;

// One per device, used on the device's thread; the pending chunk is shared with a job thread only with
// native graphics jobs, under the mutex.
class GeometryJobState
{
public:
    explicit GeometryJobState(MemoryLabel label);
    ~GeometryJobState();
    GeometryJobState(const GeometryJobState&) = delete;
    GeometryJobState& operator=(const GeometryJobState&) = delete;

    // A handle for a request of Schedule; 0, with an error, when none is left.
    uint32_t AllocateHandle();
    // One job per request, each over its output record with the request's buffers mapped.
    void Schedule(GfxDevice& device, GeometryJobFunction function, GfxGeometryJobRequest* requests, int32_t count);
    // One job group writing one shared chunk; finish the previous pending chunk first.
    void ScheduleChunk(GfxDevice& device, GeometryJobFunction function, GeometryJobCompletion completion,
                       GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs, int32_t count,
                       int32_t topology, DynamicGeometryChunk* outputChunk);
    // Waits for the handle's job and unmaps its buffers; a stale or freed handle is ignored.
    void Release(GfxDevice& device, uint32_t handle);
    void ReleaseAll(GfxDevice& device);
    // Waits for the group of the pending chunk and releases the chunk into the buffer it came from, when
    // that is still the device's buffer (null once the buffer is gone: the group is only waited for).
    void FinishPendingChunk(DynamicGeometryBuffer* buffer, bool nativeGraphicsJobs);
    // Waits for every job still running without touching the device, whose buffers may be gone.
    void WaitForAll();

    void AddPendingFence(const JobTicket& ticket);
    // Waits for the fences, last first, and frees their array.
    void WaitPendingFences();
    int32_t GetPendingFenceCount() const { return int32_t(m_PendingFences.size()); }
    bool HasPendingChunk() const { return m_Completed != m_Submitted; }

private:
    struct JobRecord
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t vertexBytes;
        uint32_t indexBytes;
        JobTicket ticket;
    };
    // The job group writing the pending chunk; its trampolines read it while the group runs.
    struct PendingGroup
    {
        GeometryJobFunction function = nullptr;
        GeometryJobCompletion completion = nullptr;
        GfxGeometryJobEntry* jobs = nullptr;
        DynamicGeometryChunk chunk;
        int32_t vertexCount = 0;
        int32_t indexCount = 0;
        JobTicket ticket;
        uint32_t sequence = 0;
        DynamicGeometryBuffer* buffer = nullptr;
        GeometryJobState* owner = nullptr;
    };

    bool EnsureRecord(uint32_t index);
    void ReleaseRecord(GfxDevice& device, JobRecord& record);
    static void RunGroupJob(void* group, uint32_t index);
    static void CompleteGroup(void* group);
    static void ReleaseChunkAfterGroup(void* group);

    MemoryLabel m_Label;
    dynamic_array<JobRecord> m_Records;
    TaggedIndexAllocator m_Handles;
    Mutex m_Mutex;
    PendingGroup m_Pending;
    uint32_t m_Sequence = 0;
    uint32_t m_Submitted = 0;
    uint32_t m_Completed = 0;
    dynamic_array<JobTicket> m_PendingFences;
};
