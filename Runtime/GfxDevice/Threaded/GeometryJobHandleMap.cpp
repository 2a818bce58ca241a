#include "Runtime/GfxDevice/Threaded/GeometryJobHandleMap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxClientRecords.h"

#include "Runtime/Core/Containers/TaggedIndexAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"

GfxGeometryJobRequest* GeometryJobHandleMap::Translate(GfxDevice& backend, const GfxGeometryJobRequest* requests,
                                                       int32_t count)
{
    if (!m_Requests.resize_uninitialized(uint32_t(count)))
    {
        LogMessage("ScheduleGeometryJob: no memory for the requests; the jobs are not run", 0, "", 0, kLogModeError);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        GfxGeometryJobRequest request = requests[i];
        const uint32_t index = request.handle & TaggedIndexAllocator::kIndexMask;
        if (index >= m_Entries.size() && !m_Entries.resize(index + 1))
            request.handle = 0;
        else
        {
            Entry& entry = m_Entries[index];
            if (entry.client != request.handle)
            {
                // The slot's earlier handle was freed by the client: its back-end job goes too.
                if (entry.backend != 0)
                    backend.ReleaseGeometryJob(entry.backend);
                entry = {request.handle, request.handle != 0 ? backend.AllocateGeometryJobHandle() : 0u};
            }
            request.handle = entry.backend;
        }
        request.vertexBuffer = DeviceBuffer(request.vertexBuffer);
        request.indexBuffer = DeviceBuffer(request.indexBuffer);
        m_Requests[uint32_t(i)] = request;
    }
    return m_Requests.data();
}

uint32_t GeometryJobHandleMap::Take(uint32_t clientHandle)
{
    const uint32_t index = clientHandle & TaggedIndexAllocator::kIndexMask;
    if (clientHandle == 0 || index >= m_Entries.size() || m_Entries[index].client != clientHandle)
        return 0;
    const uint32_t backend = m_Entries[index].backend;
    m_Entries[index] = Entry{};
    return backend;
}
