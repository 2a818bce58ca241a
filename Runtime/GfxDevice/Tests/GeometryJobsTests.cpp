#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Tests/GeometryTestSupport.h"

#include "Runtime/Core/Jobs/JobSubmitBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
using gfxtest::GeometryDevice;
using gfxtest::MappedBuffer;
using gfxtest::RecordingGeometryBuffer;

// Fills what the job was given with a byte taken from its output record.
struct FillOutput
{
    GfxGeometryJobOutput output;
    uint8_t value;
    std::atomic<int32_t> runs{0};
};

void FillMappedBuffers(void* data)
{
    auto* fill = static_cast<FillOutput*>(data);
    if (fill->output.vertices)
        std::memset(fill->output.vertices, fill->value, fill->output.vertexBytes);
    if (fill->output.indices)
        std::memset(fill->output.indices, fill->value, fill->output.indexBytes);
    fill->runs.fetch_add(1);
}

// Writes the job's index into every vertex byte and index it was given.
void FillEntry(void* data)
{
    auto* job = static_cast<GfxGeometryJobEntry*>(data);
    const auto marker = uint8_t(reinterpret_cast<uintptr_t>(job->userData));
    if (job->vertices)
        std::memset(job->vertices, marker, size_t(job->vertexCount) * job->vertexStride);
    for (int32_t i = 0; job->indices && i < job->indexCount; ++i)
        static_cast<uint16_t*>(job->indices)[i] = marker;
}

std::atomic<int32_t> s_Completions{0};
std::atomic<int32_t> s_Tickets{0};
GfxGeometryJobEntry* s_CompletedJobs = nullptr;
void CountCompletion(void* jobs)
{
    s_CompletedJobs = static_cast<GfxGeometryJobEntry*>(jobs);
    s_Completions.fetch_add(1);
}
void CountTicket(void*)
{
    s_Tickets.fetch_add(1);
}

GfxGeometryJobEntry Entry(int32_t vertices, int32_t indices, uint32_t stride, uintptr_t marker)
{
    return {vertices, indices, stride, nullptr, nullptr, reinterpret_cast<void*>(marker)};
}

// Every test runs once on the calling thread (no job system) and once on three job threads.
class GeometryJobs : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem("Geometry Job Tests", "Geometry Worker", 3);
        s_Completions = 0;
        s_Tickets = 0;
        s_CompletedJobs = nullptr;
    }
    void TearDown() override
    {
        device.ReleaseAllGeometryJobs();
        device.FinishPendingGeometryChunk();
        if (GetParam())
            DestroyJobSystem();
    }

    GeometryDevice device;
};
} // namespace

TEST_P(GeometryJobs, MappedBuffersAreFilledOnJobsAndUnmappedOnRelease)
{
    MappedBuffer vertices{std::vector<uint8_t>(64)};
    MappedBuffer indices{std::vector<uint8_t>(16)};
    MappedBuffer small{std::vector<uint8_t>(4)};
    FillOutput outputs[3];
    GfxGeometryJobRequest requests[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        outputs[i].value = uint8_t(0x10 + i);
        requests[i].handle = device.AllocateGeometryJobHandle();
        requests[i].output = &outputs[i].output;
    }
    requests[0] = {requests[0].handle,
                   &outputs[0].output,
                   GeometryDevice::AsBuffer(vertices),
                   GeometryDevice::AsBuffer(indices),
                   64,
                   16};
    // A buffer too small to map leaves its pointer null; no buffer at all runs the job with nothing.
    requests[1] = {requests[1].handle, &outputs[1].output, GeometryDevice::AsBuffer(small), nullptr, 32, 0};
    device.ScheduleGeometryJob(&FillMappedBuffers, requests, 3);

    device.ReleaseGeometryJob(requests[0].handle);
    EXPECT_EQ(outputs[0].runs, 1);
    EXPECT_EQ(vertices.bytes[63], 0x10);
    EXPECT_EQ(indices.bytes[0], 0x10);
    EXPECT_EQ(vertices.ends, 1);
    EXPECT_EQ(vertices.endedBytes, 64u);
    EXPECT_EQ(indices.ends, 1);
    // A released handle is stale: releasing it again does nothing.
    device.ReleaseGeometryJob(requests[0].handle);
    EXPECT_EQ(vertices.ends, 1);

    device.ReleaseAllGeometryJobs();
    EXPECT_EQ(outputs[1].runs, 1);
    EXPECT_EQ(outputs[1].output.vertices, nullptr);
    EXPECT_EQ(outputs[1].output.vertexBytes, 0u);
    EXPECT_EQ(small.begins, 1);
    EXPECT_EQ(small.ends, 0);
    EXPECT_EQ(outputs[2].runs, 1);
    // Releasing all frees every handle: the next one reuses a slot with a new tag.
    const uint32_t next = device.AllocateGeometryJobHandle();
    for (const GfxGeometryJobRequest& request : requests)
        EXPECT_NE(next, request.handle);
}

TEST_P(GeometryJobs, AHandleTheDeviceDidNotGiveIsRefused)
{
    MappedBuffer vertices{std::vector<uint8_t>(8)};
    FillOutput output;
    output.value = 1;
    CoreLogCapture log;
    GfxGeometryJobRequest request = {0x00123456, &output.output, GeometryDevice::AsBuffer(vertices), nullptr, 8, 0};
    device.ScheduleGeometryJob(&FillMappedBuffers, &request, 1);
    EXPECT_EQ(log.Count("the job handle is not one of this device's"), 1u);
    EXPECT_EQ(vertices.begins, 0);
    EXPECT_EQ(output.runs, 0);
    EXPECT_EQ(output.output.vertices, nullptr);

    // A handle scheduled twice before its release keeps its first job.
    request.handle = device.AllocateGeometryJobHandle();
    device.ScheduleGeometryJob(&FillMappedBuffers, &request, 1);
    device.ScheduleGeometryJob(&FillMappedBuffers, &request, 1);
    EXPECT_EQ(log.Count("previous job was not released"), 1u);
    device.ReleaseGeometryJob(request.handle);
    EXPECT_EQ(output.runs, 1);
    EXPECT_EQ(vertices.begins, 1);
    EXPECT_EQ(vertices.ends, 1);
}

TEST_P(GeometryJobs, JobsShareOneChunkAtTheirOwnStrides)
{
    GfxGeometryJobEntry jobs[3] = {Entry(4, 6, 12, 1), Entry(0, 0, 20, 2), Entry(3, 3, 16, 3)};
    DynamicGeometryChunk chunk;
    device.ScheduleGeometryJobs(&FillEntry, &CountCompletion, &CountTicket, jobs, 3, kPrimitiveTriangles, &chunk);

    RecordingGeometryBuffer& buffer = device.Buffer();
    ASSERT_EQ(buffer.chunks.size(), 1u);
    const RecordingGeometryBuffer::Chunk& made = buffer.chunks[0];
    // 48 bytes of stride 12, then 48 of stride 16 from offset 48: two vertices of the common stride 48.
    EXPECT_EQ(made.stride, 48u);
    EXPECT_EQ(made.vertexCount, 2);
    EXPECT_EQ(made.indexCount, 9);
    EXPECT_EQ(chunk.id, 0);
    EXPECT_EQ(jobs[0].vertices, made.vertices.data());
    EXPECT_EQ(jobs[2].vertices, made.vertices.data() + 48);
    EXPECT_EQ(jobs[1].vertices, nullptr);
    EXPECT_EQ(jobs[1].indices, nullptr);
    EXPECT_EQ(jobs[2].indices, made.indices.data() + 6);
    EXPECT_EQ(s_Tickets, 1);

    // The chunk stays mapped until the group is finished, then is released whole, once.
    EXPECT_EQ(made.releases, 0);
    device.FinishPendingGeometryChunk();
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(s_CompletedJobs, jobs);
    EXPECT_EQ(made.releases, 1);
    EXPECT_EQ(made.releasedVertices, 2);
    EXPECT_EQ(made.releasedIndices, 9);
    EXPECT_EQ(made.vertices[47], 1);
    EXPECT_EQ(made.vertices[48], 3);
    EXPECT_EQ(made.indices[5], 1);
    EXPECT_EQ(made.indices[8], 3);
    device.FinishPendingGeometryChunk();
    EXPECT_EQ(made.releases, 1);
}

TEST_P(GeometryJobs, LargeCommonStridesFallBackToTheLargestStride)
{
    // lcm(89, 97) = 8633: the chunk is counted in units of 97 bytes, each block still at its own stride.
    GfxGeometryJobEntry jobs[2] = {Entry(1, 0, 89, 1), Entry(1, 0, 97, 2)};
    device.ScheduleGeometryJobs(&FillEntry, nullptr, nullptr, jobs, 2, kPrimitiveTriangles, nullptr);
    const RecordingGeometryBuffer::Chunk& made = device.Buffer().chunks.at(0);
    EXPECT_EQ(made.stride, 97u);
    EXPECT_EQ(made.vertexCount, 2);
    EXPECT_EQ(jobs[1].vertices, made.vertices.data() + 97);

    // Strides whose product wraps 32 bits: counted in 64 bits, the same fallback.
    GfxGeometryJobEntry wide[2] = {Entry(1, 0, 65521, 1), Entry(1, 0, 65519, 2)};
    device.ScheduleGeometryJobs(&FillEntry, nullptr, nullptr, wide, 2, kPrimitiveTriangles, nullptr);
    const RecordingGeometryBuffer::Chunk& wideChunk = device.Buffer().chunks.at(1);
    EXPECT_EQ(wideChunk.stride, 65521u);
    EXPECT_EQ(wideChunk.vertexCount, 3); // 65521 + 65519 (padded to 131038) + 65519 bytes
    EXPECT_EQ(wide[1].vertices, wideChunk.vertices.data() + 65519 * 2);
    // The next schedule finished the previous chunk first.
    EXPECT_EQ(device.Buffer().chunks.at(0).releases, 1);
    // The jobs read their entries until they are finished.
    device.FinishPendingGeometryChunk();
}

TEST_P(GeometryJobs, WithoutAChunkTheJobsDoNotRunButTheCompletionDoes)
{
    device.Buffer().refuse = true;
    GfxGeometryJobEntry jobs[2] = {Entry(2, 3, 12, 1), Entry(1, 3, 12, 2)};
    jobs[0].vertices = jobs;
    DynamicGeometryChunk chunk;
    chunk.id = 5;
    device.ScheduleGeometryJobs(&FillEntry, &CountCompletion, &CountTicket, jobs, 2, kPrimitiveTriangles, &chunk);
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(s_Tickets, 1);
    EXPECT_EQ(jobs[0].vertices, nullptr);
    EXPECT_EQ(chunk.id, -1);
    EXPECT_TRUE(device.buffer->chunks.empty());
}

TEST_P(GeometryJobs, AChunkOfAnEndedFrameIsNotReleased)
{
    GfxGeometryJobEntry jobs[1] = {Entry(3, 3, 12, 1)};
    device.ScheduleGeometryJobs(&FillEntry, nullptr, nullptr, jobs, 1, kPrimitiveTriangles, nullptr);
    device.DynamicGeometryFrameStep(1);
    device.FinishPendingGeometryChunk();
    EXPECT_EQ(device.buffer->chunks.at(0).releases, 0);
}

TEST_P(GeometryJobs, NativeGraphicsJobsReleaseTheChunkOnAJob)
{
    device.nativeGraphicsJobs = true;
    GfxGeometryJobEntry jobs[2] = {Entry(3, 3, 12, 1), Entry(3, 3, 12, 2)};
    device.ScheduleGeometryJobs(&FillEntry, &CountCompletion, nullptr, jobs, 2, kPrimitiveTriangles, nullptr);
    device.FinishPendingGeometryChunk();
    const RecordingGeometryBuffer::Chunk& made = device.buffer->chunks.at(0);
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(made.releases, 1);
    EXPECT_EQ(made.releasedVertices, 6);
    EXPECT_EQ(made.vertices[36], 2);
}

INSTANTIATE_TEST_SUITE_P(OnCallerAndJobThreads, GeometryJobs, ::testing::Bool());

namespace
{
class FenceDevice : public GeometryDevice
{
public:
    void AfterGeometryJobFences() override { ++afterFences; }
    int32_t afterFences = 0;
};

std::atomic<int32_t> s_TrackedRuns{0};
void TrackedJob(void*)
{
    s_TrackedRuns.fetch_add(1);
}

bool s_GraphicsJobs = false;
GfxSelectionSettings GraphicsJobsSettings()
{
    GfxSelectionSettings settings;
    settings.graphicsJobs = s_GraphicsJobs;
    return settings;
}
} // namespace

TEST(GeometryJobFences, TrackedJobsAreWaitedForAsAGroup)
{
    CreateJobSystem("Geometry Job Tests", "Geometry Worker", 2);
    SetGfxSelectionSettingsAccess(&GraphicsJobsSettings, nullptr);
    s_TrackedRuns = 0;
    {
        FenceDevice device;
        {
            JobSubmitBatch batch;
            for (int i = 0; i < 5; ++i)
                device.SubmitTrackedJob(&TrackedJob, nullptr, JobTicket(), batch);
        }
        EXPECT_EQ(device.GetPendingJobFenceCount(), 5);
        s_GraphicsJobs = false;
        device.WaitAllGeometryJobFences();
        EXPECT_EQ(s_TrackedRuns, 5);
        EXPECT_EQ(device.GetPendingJobFenceCount(), 0);
        EXPECT_EQ(device.afterFences, 0);
        // With the graphics-jobs setting on the device hears of it after waiting.
        s_GraphicsJobs = true;
        device.WaitAllGeometryJobFences();
        EXPECT_EQ(device.afterFences, 1);
    }
    SetGfxSelectionSettingsAccess(nullptr, nullptr);
    DestroyJobSystem();
}
