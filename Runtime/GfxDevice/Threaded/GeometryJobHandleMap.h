#pragma once

// Geometry-job handles across the threaded device. Callers take handles from the client (its own
// allocator), while the back end runs a request only under a handle of its own allocator: each client
// handle gets a back-end handle on its first request, dropped at its release. Used by whichever thread
// holds the back end.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"

#include <cstdint>

class GfxDevice;

class GeometryJobHandleMap
{
public:
    // The requests with the back end's handles and buffers, in memory kept for the next call; null when
    // no memory is left (an error was logged).
    GfxGeometryJobRequest* Translate(GfxDevice& backend, const GfxGeometryJobRequest* requests, int32_t count);
    // The back-end handle of a client handle, forgotten (0 for a handle without one, such as a stale one).
    uint32_t Take(uint32_t clientHandle);
    void Clear() { m_Entries.clear(); }

private:
    struct Entry
    {
        uint32_t client = 0;
        uint32_t backend = 0;
    };
    dynamic_array<Entry> m_Entries;
    dynamic_array<GfxGeometryJobRequest> m_Requests;
};
