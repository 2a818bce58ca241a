#include "Runtime/GfxDevice/GeometryJobState.h"

#include "Runtime/Core/Jobs/JobSubmitBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <numeric>

namespace
{
constexpr uint32_t kFirstRecordCount = 128;
constexpr int32_t kJobsPerSubmission = 64;
// Above this common stride the largest stride is the chunk's unit: the least common multiple of a few
// odd strides would make every job's block start far apart.
constexpr uint64_t kMaxCommonStride = 4096;

void LogGeometryJobError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogModeError);
}

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

uint64_t JobVertexBytes(const GfxGeometryJobEntry& job)
{
    return job.vertexCount > 0 && job.vertexStride > 0 ? uint64_t(job.vertexCount) * job.vertexStride : 0;
}

// Maps a request's buffer; what was mapped is remembered for the release and handed to the job.
void MapForJob(GfxDevice& device, GfxBuffer* buffer, uint32_t bytes, GfxBuffer*& mappedBuffer, uint32_t& mappedBytes,
               void*& pointer, uint32_t& pointerBytes)
{
    if (buffer == nullptr || bytes == 0)
        return;
    pointer = device.BeginBufferWrite(buffer, 0, bytes);
    if (pointer == nullptr)
        return;
    mappedBuffer = buffer;
    mappedBytes = bytes;
    pointerBytes = bytes;
}

void ClearJobPointers(GfxGeometryJobEntry* jobs, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        jobs[i].vertices = nullptr;
        jobs[i].indices = nullptr;
    }
}
} // namespace

GeometryJobState::GeometryJobState(MemoryLabel label)
    : m_Label(label), m_Records(label), m_Handles(label), m_PendingFences(label)
{
}

GeometryJobState::~GeometryJobState()
{
    WaitForAll();
}

uint32_t GeometryJobState::AllocateHandle()
{
    return m_Handles.AllocateHandle();
}

bool GeometryJobState::EnsureRecord(uint32_t index)
{
    if (index < m_Records.size())
        return true;
    uint32_t count = m_Records.size() < kFirstRecordCount ? kFirstRecordCount : m_Records.size();
    while (count <= index)
        count *= 2;
    return m_Records.resize(count, JobRecord{});
}

void GeometryJobState::Schedule(GfxDevice& device, GeometryJobFunction function, GfxGeometryJobRequest* requests,
                                int32_t count)
{
    if (function == nullptr || requests == nullptr || count <= 0)
        return;
    JobSubmitBatch batch(0, kJobsPerSubmission);
    for (int32_t i = 0; i < count; ++i)
    {
        GfxGeometryJobRequest& request = requests[i];
        if (request.output == nullptr)
        {
            LogGeometryJobError("ScheduleGeometryJob: a request without an output record is not run");
            continue;
        }
        request.output->vertices = nullptr;
        request.output->indices = nullptr;
        request.output->vertexBytes = 0;
        request.output->indexBytes = 0;
        const uint32_t index = request.handle & TaggedIndexAllocator::kIndexMask;
        if (!m_Handles.IsValid(request.handle) || !EnsureRecord(index))
        {
            LogGeometryJobError("ScheduleGeometryJob: the job handle is not one of this device's; the job is not run");
            continue;
        }
        JobRecord& record = m_Records[index];
        if (record.vertexBuffer != nullptr || record.indexBuffer != nullptr || record.ticket.HoldsWork())
        {
            LogGeometryJobError(
                "ScheduleGeometryJob: the job handle's previous job was not released; the job is not run");
            continue;
        }
        GfxGeometryJobOutput& output = *request.output;
        MapForJob(device, request.vertexBuffer, request.vertexBytes, record.vertexBuffer, record.vertexBytes,
                  output.vertices, output.vertexBytes);
        MapForJob(device, request.indexBuffer, request.indexBytes, record.indexBuffer, record.indexBytes,
                  output.indices, output.indexBytes);
        batch.SubmitJobAfter(record.ticket, function, request.output);
    }
    batch.Flush();
}

void GeometryJobState::RunGroupJob(void* group, uint32_t index)
{
    PendingGroup& pending = *static_cast<PendingGroup*>(group);
    pending.function(&pending.jobs[index]);
}

void GeometryJobState::CompleteGroup(void* group)
{
    PendingGroup& pending = *static_cast<PendingGroup*>(group);
    if (pending.completion != nullptr)
        pending.completion(pending.jobs);
}

void GeometryJobState::ReleaseChunkAfterGroup(void* group)
{
    PendingGroup& pending = *static_cast<PendingGroup*>(group);
    MutexLock lock(pending.owner->m_Mutex);
    if (pending.buffer != nullptr && pending.buffer->IsChunkValid(pending.chunk))
        pending.buffer->ReleaseChunk(pending.chunk, pending.vertexCount, pending.indexCount);
}

void GeometryJobState::ScheduleChunk(GfxDevice& device, GeometryJobFunction function, GeometryJobCompletion completion,
                                     GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs, int32_t count,
                                     int32_t topology, DynamicGeometryChunk* outputChunk)
{
    if (outputChunk != nullptr)
        *outputChunk = DynamicGeometryChunk{};
    if (function == nullptr || jobs == nullptr || count <= 0)
        return;

    // Every job's block starts at a multiple of its own stride; the chunk is counted in a unit all of them
    // divide. 64-bit arithmetic: a few large strides overflow 32 bits.
    uint64_t commonStride = 1;
    uint64_t largestStride = 1;
    uint64_t vertexBytes = 0;
    uint64_t indexCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t bytes = JobVertexBytes(jobs[i]);
        if (bytes != 0)
        {
            const uint64_t stride = jobs[i].vertexStride;
            if (commonStride <= kMaxCommonStride)
                commonStride = std::lcm(commonStride, stride);
            largestStride = stride > largestStride ? stride : largestStride;
            vertexBytes = RoundUp(vertexBytes, stride) + bytes;
        }
        if (jobs[i].indexCount > 0)
            indexCount += uint64_t(jobs[i].indexCount);
    }
    const uint64_t unit = commonStride > kMaxCommonStride ? largestStride : commonStride;
    const uint64_t vertexCount = RoundUp(vertexBytes, unit) / unit;

    DynamicGeometryChunk chunk;
    bool haveChunk = false;
    if (vertexCount != 0 || indexCount != 0)
    {
        if (vertexCount > INT32_MAX || indexCount > INT32_MAX)
            LogGeometryJobError("ScheduleGeometryJobs: the jobs ask for more geometry than one chunk can hold");
        else if (DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer())
            haveChunk = buffer->GetChunk(uint32_t(unit), int32_t(vertexCount), int32_t(indexCount), topology, chunk);
        if (haveChunk &&
            ((vertexCount != 0 && chunk.vertices == nullptr) || (indexCount != 0 && chunk.indices == nullptr)))
        {
            device.GetDynamicGeometryBuffer()->ReleaseChunk(chunk, 0, 0);
            haveChunk = false;
        }
        // Without the chunk there is nowhere to write: the jobs do not run, their completion still does.
        if (!haveChunk)
        {
            ClearJobPointers(jobs, count);
            if (completion != nullptr)
                completion(jobs);
            if (ticketCallback != nullptr)
            {
                JobTicket none;
                ticketCallback(&none);
            }
            return;
        }
    }

    uint64_t offset = 0;
    uint64_t firstIndex = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GfxGeometryJobEntry& job = jobs[i];
        const uint64_t bytes = JobVertexBytes(job);
        job.vertices = nullptr;
        job.indices = nullptr;
        if (bytes != 0)
        {
            offset = RoundUp(offset, job.vertexStride);
            job.vertices = static_cast<uint8_t*>(chunk.vertices) + offset;
            offset += bytes;
        }
        if (job.indexCount > 0)
        {
            job.indices = static_cast<uint16_t*>(chunk.indices) + firstIndex;
            firstIndex += uint64_t(job.indexCount);
        }
    }

    m_Pending.function = function;
    m_Pending.completion = completion;
    m_Pending.jobs = jobs;
    m_Pending.chunk = chunk;
    m_Pending.vertexCount = int32_t(vertexCount);
    m_Pending.indexCount = int32_t(indexCount);
    m_Pending.buffer = haveChunk ? device.GetDynamicGeometryBuffer() : nullptr;
    m_Pending.owner = this;
    m_Pending.sequence = ++m_Sequence;
    JobTicket group;
    SubmitIndexedJobs(group, &RunGroupJob, &m_Pending, count, &CompleteGroup);
    if (ticketCallback != nullptr)
    {
        JobTicket copy = group;
        ticketCallback(&copy);
    }
    if (!haveChunk)
    {
        // Nothing to release later: the group is only waited for.
        WaitForJobTicket(group);
        return;
    }
    if (outputChunk != nullptr)
        *outputChunk = chunk;
    ++m_Submitted;
    if (device.IsNativeGraphicsJobs())
    {
        MutexLock lock(m_Mutex);
        SubmitJobAfter(m_Pending.ticket, &ReleaseChunkAfterGroup, &m_Pending, group);
    }
    else
        m_Pending.ticket = group;
}

void GeometryJobState::FinishPendingChunk(DynamicGeometryBuffer* buffer, bool nativeGraphicsJobs)
{
    if (m_Completed == m_Submitted)
        return;
    if (nativeGraphicsJobs)
    {
        JobTicket ticket;
        uint32_t sequence;
        {
            MutexLock lock(m_Mutex);
            ticket = m_Pending.ticket;
            sequence = m_Pending.sequence;
        }
        WaitForJobTicket(ticket);
        MutexLock lock(m_Mutex);
        if (m_Pending.sequence == sequence)
            ResetJobTicket(m_Pending.ticket);
    }
    else
    {
        WaitForJobTicket(m_Pending.ticket);
        if (buffer != nullptr && buffer == m_Pending.buffer && buffer->IsChunkValid(m_Pending.chunk))
            buffer->ReleaseChunk(m_Pending.chunk, m_Pending.vertexCount, m_Pending.indexCount);
    }
    const uint32_t sequence = m_Pending.sequence;
    m_Pending = PendingGroup{};
    m_Pending.sequence = sequence;
    m_Completed = m_Submitted;
}

void GeometryJobState::ReleaseRecord(GfxDevice& device, JobRecord& record)
{
    WaitForJobTicket(record.ticket);
    if (record.vertexBuffer != nullptr)
        device.EndBufferWrite(record.vertexBuffer, record.vertexBytes);
    if (record.indexBuffer != nullptr)
        device.EndBufferWrite(record.indexBuffer, record.indexBytes);
    record = JobRecord{};
}

void GeometryJobState::Release(GfxDevice& device, uint32_t handle)
{
    if (!m_Handles.IsValid(handle))
        return;
    m_Handles.FreeHandle(handle);
    const uint32_t index = handle & TaggedIndexAllocator::kIndexMask;
    if (index < m_Records.size())
        ReleaseRecord(device, m_Records[index]);
}

void GeometryJobState::ReleaseAll(GfxDevice& device)
{
    for (JobRecord& record : m_Records)
        if (record.vertexBuffer != nullptr || record.indexBuffer != nullptr || record.ticket.HoldsWork())
            ReleaseRecord(device, record);
    m_Handles.FreeAll();
}

void GeometryJobState::WaitForAll()
{
    for (JobRecord& record : m_Records)
        WaitForJobTicket(record.ticket);
    FinishPendingChunk(nullptr, false);
    WaitPendingFences();
}

void GeometryJobState::AddPendingFence(const JobTicket& ticket)
{
    if (!m_PendingFences.push_back(ticket))
    {
        // Without room to remember it the work is waited for at once.
        JobTicket copy = ticket;
        WaitForJobTicket(copy);
    }
}

void GeometryJobState::WaitPendingFences()
{
    for (uint32_t i = m_PendingFences.size(); i-- > 0;)
        WaitForJobTicket(m_PendingFences[i]);
    m_PendingFences.clear();
}
