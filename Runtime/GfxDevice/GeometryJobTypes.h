#pragma once

// Geometry jobs: callers (skinning, UI, batchers) fill mapped device buffers or one dynamic-geometry chunk on
// job threads. The device maps the memory, runs the jobs and unmaps once they are done; these are the
// records callers fill.

#include <cstdint>

struct GfxBuffer;

using GeometryJobFunction = void (*)(void* output);
using GeometryJobCompletion = void (*)(void* output);
using GeometryJobTicketCallback = void (*)(void* ticket);

// What a job of ScheduleGeometryJob writes through. Callers put it at the head of their own output record,
// which the job function receives. A pointer is null (and its byte count 0) where no buffer was given or
// the buffer could not be mapped.
struct GfxGeometryJobOutput
{
    void* vertices;
    void* indices;
    uint32_t vertexBytes;
    uint32_t indexBytes;
};

// One job of ScheduleGeometryJob; the handle comes from the device's AllocateGeometryJobHandle.
struct GfxGeometryJobRequest
{
    uint32_t handle;
    GfxGeometryJobOutput* output;
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t vertexBytes;
    uint32_t indexBytes;
};

// One job of ScheduleGeometryJobs: its counts and stride in, its place in the shared chunk out. The job
// function receives the entry itself; a job the chunk gave nothing gets null pointers.
struct GfxGeometryJobEntry
{
    int32_t vertexCount;
    int32_t indexCount;
    uint32_t vertexStride;
    void* vertices;
    void* indices;
    void* userData;
};
