// The worker's side of the program, shader-property, compute, skinning, geometry-job and array-upload
// commands, and the queue of GPU program creations.

#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/Threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ShaderPropertyTableTransfer.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"

#include <cstring>
#include <new>

GpuProgramRequest* EnqueueGpuProgramRequest(LockFreeQueue& queue, int32_t type, const void* bytes, size_t size,
                                            void* word, GpuProgram** result)
{
    void* memory = MallocWithLabel(sizeof(GpuProgramRequest), 16, kLabelTempJobAlloc);
    auto* node = static_cast<LockFreeQueueNode*>(
        MallocWithLabel(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode), kLabelThread));
    auto* request = memory != nullptr ? new (memory) GpuProgramRequest() : nullptr;
    if (request == nullptr || node == nullptr || size > UINT32_MAX ||
        (size > 0 && !request->bytes.resize_uninitialized(uint32_t(size))))
    {
        LogMessage("GpuProgram creation error: no memory for the request", 0, "", 0, kLogModeError);
        DestroyGpuProgramRequest(request);
        FreeWithLabel(node, kLabelThread);
        return nullptr;
    }
    if (size > 0)
        std::memcpy(request->bytes.data(), bytes, size);
    request->type = type;
    request->word = word;
    request->result = result;
    node->payload[0] = request;
    queue.Enqueue(node);
    return request;
}

void ProcessGpuProgramRequests(LockFreeQueue& queue, GfxDevice* device)
{
    while (LockFreeQueueNode* node = queue.Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->payload[0]);
        FreeWithLabel(node, kLabelThread);
        GpuProgram* program = nullptr;
        if (device != nullptr)
            program =
                device->CreateGpuProgram(request->type, request->bytes.data(), request->bytes.size(), request->word);
        if (request->result != nullptr)
            *request->result = program;
        // The waiter destroys the request once it wakes: nothing of it is touched after the post.
        request->done.Post();
    }
}

void DestroyGpuProgramRequest(GpuProgramRequest* request)
{
    if (request == nullptr)
        return;
    request->~GpuProgramRequest();
    FreeWithLabel(request, kLabelTempJobAlloc);
}

namespace
{
// The n client records that follow a count word: at most the most a command carries.
bool ReadHandleList(CrossThreadCommandStream& stream, uint32_t* handles, int32_t& count, int32_t most)
{
    if (!ReadGfxValue(stream, count) || count < 0 || count > most)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadGfxValue(stream, handles[i]))
            return false;
    return true;
}
} // namespace

bool GfxDeviceWorker::ReadComputeResources(CrossThreadCommandStream& stream, ComputeResources& resources)
{
    ComputeResourceLists& lists = m_ComputeResources;
    // Reads one list: its count, then one block of the given words per entry, handed to store.
    auto readList = [&](int32_t& count, auto&& resize, uint32_t words, auto&& store)
    {
        if (!ReadGfxValue(stream, count) || count < 0)
            return false;
        if (!resize(uint32_t(count)))
        {
            LogMessage("Gfx command stream: no memory for the compute resource lists", 0, "", 0, kLogModeError);
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const void* block = stream.GetReadPointer(words * 4u);
            if (block == nullptr)
                return false;
            uint32_t entry[6];
            std::memcpy(entry, block, words * 4u);
            store(uint32_t(i), entry);
        }
        return true;
    };
    auto counter = [](const uint32_t* words) { return ComputeBufferCounter{int32_t(words[0]), int32_t(words[1])}; };
    const bool read =
        readList(
            resources.textureCount,
            [&](uint32_t n)
            {
                return lists.textureIds.resize_uninitialized(n) && lists.textureDimensions.resize_uninitialized(n) &&
                       lists.textureBindPoints.resize_uninitialized(n);
            },
            3,
            [&](uint32_t i, const uint32_t* e)
            {
                lists.textureIds[i] = TextureID(e[0]);
                lists.textureDimensions[i] = int32_t(e[1]);
                lists.textureBindPoints[i] = e[2];
            }) &&
        readList(
            resources.samplerCount, [&](uint32_t n) { return lists.builtinSamplers.resize_uninitialized(n); }, 1,
            [&](uint32_t i, const uint32_t* e) { lists.builtinSamplers[i] = e[0]; }) &&
        readList(
            resources.inputCount,
            [&](uint32_t n)
            {
                return lists.inputIds.resize_uninitialized(n) && lists.inputBindPoints.resize_uninitialized(n) &&
                       lists.inputCounters.resize_uninitialized(n);
            },
            4,
            [&](uint32_t i, const uint32_t* e)
            {
                lists.inputIds[i] = ComputeBufferID(e[0]);
                lists.inputBindPoints[i] = e[1];
                lists.inputCounters[i] = counter(e + 2);
            }) &&
        readList(
            resources.outputCount,
            [&](uint32_t n)
            {
                return lists.outputBufferIds.resize_uninitialized(n) &&
                       lists.outputTextureIds.resize_uninitialized(n) &&
                       lists.outputTextureDimensions.resize_uninitialized(n) &&
                       lists.outputBindPoints.resize_uninitialized(n) && lists.outputCounters.resize_uninitialized(n);
            },
            6,
            [&](uint32_t i, const uint32_t* e)
            {
                lists.outputBufferIds[i] = ComputeBufferID(e[0]);
                lists.outputTextureIds[i] = TextureID(e[1]);
                lists.outputTextureDimensions[i] = int32_t(e[2]);
                lists.outputBindPoints[i] = e[3];
                lists.outputCounters[i] = counter(e + 4);
            });
    if (!read)
        return false;
    resources.textureIds = lists.textureIds.data();
    resources.textureDimensions = lists.textureDimensions.data();
    resources.textureBindPoints = lists.textureBindPoints.data();
    resources.builtinSamplers = lists.builtinSamplers.data();
    resources.inputIds = lists.inputIds.data();
    resources.inputBindPoints = lists.inputBindPoints.data();
    resources.inputCounters = lists.inputCounters.data();
    resources.outputBufferIds = lists.outputBufferIds.data();
    resources.outputTextureIds = lists.outputTextureIds.data();
    resources.outputTextureDimensions = lists.outputTextureDimensions.data();
    resources.outputBindPoints = lists.outputBindPoints.data();
    resources.outputCounters = lists.outputCounters.data();
    return true;
}

bool GfxDeviceWorker::RunProgramCommand(uint32_t id, CrossThreadCommandStream& stream, bool& handled)
{
    GfxRealDevice& device = *m_Device;
    handled = true;
    // Data that always arrives in pieces, staged in the scratch buffer (which keeps its memory).
    auto readStreamed = [&](uint32_t size) -> const void*
    {
        if (!m_Scratch.resize_uninitialized((size + 15u) / 16u))
        {
            LogMessage("Gfx command stream: no memory to stage bulk data", 0, "", 0, kLogModeError);
            return nullptr;
        }
        return ReadGfxStreamedData(stream, size, m_Scratch.data()) ? m_Scratch.data() : nullptr;
    };
    switch (id)
    {
    case kGfxCmd_SetStageExtraBindings:
    {
        int32_t head[2];
        if (!ReadGfxValue(stream, head) || head[1] < 0)
            return false;
        const void* entries = nullptr;
        if (head[1] > 0 && (entries = stream.GetReadPointer(uint32_t(head[1]) * 8u)) == nullptr)
            return false;
        device.SetStageExtraBindings(head[0], head[1], static_cast<const int32_t*>(entries));
        return true;
    }
    case kGfxCmd_SetShaderPropertiesShared:
    {
        uint32_t size;
        if (!ReadGfxValue(stream, size))
            return false;
        const void* flat = nullptr;
        if (IsGfxBlockBeyondRing(stream, size))
            flat = readStreamed(size);
        else if (size > 0)
            flat = stream.GetReadPointer(GfxCommandPadded(size));
        if (size > 0 && flat == nullptr)
            return false;
        // A temporary table over the bytes, gone before they are.
        const IShaderPropertyTableTransfer* transfer = InterfaceSlot<IShaderPropertyTableTransfer>::Get();
        ShaderPropertyTable* table = transfer != nullptr ? transfer->AttachFlat(flat, size) : nullptr;
        if (table == nullptr)
        {
            LogMessage("Gfx command stream: shader properties that are no property table", 0, "", 0, kLogModeError);
            return true;
        }
        device.SetShaderPropertiesShared(table);
        transfer->DestroyAttached(table);
        return true;
    }
    case kGfxCmd_SetShaderPropertiesCopied:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        auto* table = GfxCommandPointer<const ShaderPropertyTable>(word);
        device.SetShaderPropertiesCopied(table);
        // The client took this reference for the worker.
        if (const IShaderPropertyTableTransfer* transfer = InterfaceSlot<IShaderPropertyTableTransfer>::Get())
            transfer->Release(table);
        return true;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        uint32_t head[2 * GfxPassPrograms::kStageCount];
        if (!ReadGfxValue(stream, head))
            return false;
        GfxPassPrograms programs;
        for (int stage = 0; stage < GfxPassPrograms::kStageCount; ++stage)
        {
            programs.programs[stage] = GfxCommandPointer<GpuProgram>(head[stage]);
            programs.parameters[stage] =
                GfxCommandPointer<const GpuProgramParameters>(head[GfxPassPrograms::kStageCount + stage]);
            if (programs.programs[stage] == nullptr)
                continue;
            uint32_t size;
            if (!ReadGfxValue(stream, size))
                return false;
            const void* values = size > 0 ? stream.GetReadPointer(GfxCommandPadded(size)) : nullptr;
            if (size > 0 && values == nullptr)
                return false;
            // A later stage's read may release these bytes to the writer: keep a copy.
            dynamic_array<uint8_t>& copy = m_StageValues[stage];
            if (!copy.resize_uninitialized(size))
                return false;
            if (size > 0)
                std::memcpy(copy.data(), values, size);
            programs.values[stage] = copy.data();
            programs.valueSizes[stage] = size;
        }
        stream.PublishReads();
        device.SetShaders(programs);
        device.ClearMatrixChangeFlags();
        return true;
    }
    case kGfxCmd_DestroySubProgram:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        device.DestroySubProgram(GfxCommandPointer<SubProgram>(word));
        return true;
    }
    case kGfxCmd_UpdateConstantBuffer:
    {
        uint32_t head[3];
        if (!ReadGfxValue(stream, head))
            return false;
        const void* data = nullptr;
        if ((head[2] & 0xFFu) != 0 && head[1] > 0 &&
            (data = stream.GetReadPointer(GfxCommandPadded(head[1]))) == nullptr)
            return false;
        device.UpdateConstantBuffer(int32_t(head[0]), int32_t(head[1]), data);
        stream.PublishReads();
        return true;
    }
    case kGfxCmd_ReleaseAllGeometryJobs:
        stream.PublishReads();
        m_GeometryJobHandles->Clear();
        device.ReleaseAllGeometryJobs();
        return true;
    case kGfxCmd_ReleaseGeometryJob:
    {
        uint32_t handle;
        if (!ReadGfxValue(stream, handle))
            return false;
        if (const uint32_t backend = m_GeometryJobHandles->Take(handle))
            device.ReleaseGeometryJob(backend);
        return true;
    }
    case kGfxCmd_ScheduleGeometryJob:
    {
        uint32_t head[2];
        if (!ReadGfxWords(stream, head, 2) || int32_t(head[1]) <= 0)
            return false;
        const int32_t count = int32_t(head[1]);
        if (!m_GeometryJobRequests.resize_uninitialized(uint32_t(count)))
        {
            LogMessage("Gfx command stream: no memory for geometry-job requests", 0, "", 0, kLogModeError);
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            uint32_t w[8];
            if (!ReadGfxValue(stream, w))
                return false;
            m_GeometryJobRequests[uint32_t(i)] = {w[0],
                                                  GfxCommandPointer<GfxGeometryJobOutput>(w[1]),
                                                  GfxCommandPointer<GfxBuffer>(w[2]),
                                                  GfxCommandPointer<GfxBuffer>(w[4]),
                                                  w[3],
                                                  w[5]};
        }
        stream.PublishReads();
        const auto function = reinterpret_cast<GeometryJobFunction>(uintptr_t(head[0]));
        if (GfxGeometryJobRequest* requests =
                m_GeometryJobHandles->Translate(device, m_GeometryJobRequests.data(), count))
            device.ScheduleGeometryJob(function, requests, count);
        return true;
    }
    case kGfxCmd_SkinOnGPU:
    {
        uint32_t w[2];
        if (!ReadGfxValue(stream, w[0]) || !ReadGfxValue(stream, w[1]))
            return false;
        device.SkinOnGPU(GfxCommandPointer<GpuSkin>(w[0]), GfxCommandPointer<const GpuSkinData>(w[1]));
        return true;
    }
    case kGfxCmd_ApplyGPUSkinning:
    {
        uint32_t w[9];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        device.ApplyGPUSkinning(GfxCommandPointer<void>(w[0]), int32_t(w[1]), GfxCommandPointer<const void>(w[2]),
                                GfxCommandPointer<const void>(w[3]), w[4], w[8]);
        return true;
    }
    case kGfxCmd_UploadTexture2DArray:
    case kGfxCmd_UploadTextureCubeArray:
    {
        uint32_t w[9];
        if (!ReadGfxValue(stream, w))
            return false;
        // The second word is the size of one slice (one face of a cube array), the fifth the slice count.
        const uint64_t total = uint64_t(w[1]) * w[4] * (id == kGfxCmd_UploadTextureCubeArray ? 6u : 1u);
        if (total > UINT32_MAX)
            return false;
        const void* data = ReadUploadData(stream, w[7], uint32_t(total));
        if (data == nullptr)
            return false;
        if (id == kGfxCmd_UploadTexture2DArray)
            device.UploadTexture2DArray(TextureID(w[0]), data, w[1], int32_t(w[2]), int32_t(w[3]), int32_t(w[4]),
                                        int32_t(w[5]), int32_t(w[6]), w[7], int32_t(w[8]));
        else
            device.UploadTextureCubeArray(TextureID(w[0]), data, w[1], int32_t(w[2]), int32_t(w[3]), int32_t(w[4]),
                                          int32_t(w[5]), int32_t(w[6]), w[7], int32_t(w[8]));
        stream.PublishReads();
        return true;
    }
    case kGfxCmd_CreateSparseTexture:
    {
        uint32_t w[6];
        if (!ReadGfxValue(stream, w))
            return false;
        const GfxDevice::TileSize tile =
            device.CreateSparseTexture(TextureID(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3]), int32_t(w[4]));
        if (auto* result = GfxCommandPointer<GfxDevice::TileSize>(w[5]))
            *result = tile;
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        uint32_t w[6];
        if (!ReadGfxValue(stream, w))
            return false;
        const void* data = nullptr;
        if (w[4] != 0 && (data = ReadBulk(stream, w[4])) == nullptr)
            return false;
        device.UploadSparseTextureTile(TextureID(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3]), data, w[4],
                                       int32_t(w[5]));
        stream.PublishReads();
        return true;
    }
    case kGfxCmd_DrawBuffersIndirect:
    {
        uint32_t w[7];
        if (!ReadGfxValue(stream, w) || int32_t(w[1]) < 0)
            return false;
        const int32_t streamCount = int32_t(w[1]);
        const GfxVertexStream* source = nullptr;
        if (streamCount > 0 && (source = static_cast<const GfxVertexStream*>(
                                    stream.GetReadPointer(uint32_t(streamCount) * 8u))) == nullptr)
            return false;
        const DeviceVertexStreams streams(source, streamCount);
        stream.PublishReads();
        device.DrawBuffersIndirect(DeviceBuffer(GfxCommandPointer<GfxBuffer>(w[0])), streams.data, streamCount,
                                   ResolveClientVertexDeclaration(device, GfxCommandPointer<VertexDeclaration>(w[2])),
                                   w[3], int32_t(w[4]), ComputeBufferID(w[5]), w[6]);
        return true;
    }
    case kGfxCmd_SetComputeBufferData:
    {
        uint32_t w[3];
        if (!ReadGfxValue(stream, w[0]) || !ReadGfxValue(stream, w[1]) || !ReadGfxValue(stream, w[2]))
            return false;
        const void* data = readStreamed(w[1]);
        if (data == nullptr)
            return false;
        device.SetComputeBufferData(ComputeBufferID(w[0]), data, w[1], w[2]);
        return true;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        uint32_t w[4];
        if (!ReadGfxWords(stream, w, 4))
            return false;
        stream.PublishReads();
        device.GetComputeBufferData(ComputeBufferID(w[0]), GfxCommandPointer<void>(w[3]), w[1], w[2]);
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_CreateComputeProgram:
    {
        uint32_t w[2];
        if (!ReadGfxValue(stream, w[0]) || !ReadGfxValue(stream, w[1]))
            return false;
        const void* code = readStreamed(w[1]);
        if (code == nullptr)
            return false;
        if (auto* record = GfxCommandPointer<ClientComputeProgram>(w[0]))
            record->device = device.CreateComputeProgram(static_cast<const uint8_t*>(code), w[1]);
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        if (auto* record = GfxCommandPointer<ClientComputeProgram>(word))
        {
            if (record->device != nullptr)
                device.DestroyComputeProgram(record->device);
            FreeWithLabel(record, kLabelGfxThread);
        }
        return true;
    }
    case kGfxCmd_ResolveComputeProgramResources:
    {
        uint32_t w[5];
        if (!ReadGfxValue(stream, w))
            return false;
        device.ResolveComputeProgramResources(DeviceComputeProgram(GfxCommandPointer<ComputeProgramHandle>(w[0])),
                                              GfxCommandPointer<ComputeResourceReflection>(w[1]));
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        uint32_t handles[kGfxMaxComputeConstantBuffers];
        int32_t count;
        if (!ReadHandleList(stream, handles, count, kGfxMaxComputeConstantBuffers))
            return false;
        stream.PublishReads();
        uint32_t sizes[kGfxMaxComputeConstantBuffers];
        ComputeBufferID ids[kGfxMaxComputeConstantBuffers];
        for (int32_t i = 0; i < count; ++i)
        {
            ClientConstantBuffer* record = AsClientConstantBuffer(ComputeBufferID(handles[i]));
            sizes[i] = record != nullptr ? record->size : 0;
            ids[i] = record != nullptr ? record->device : 0;
        }
        if (id == kGfxCmd_CreateComputeConstantBuffers)
        {
            device.CreateComputeConstantBuffers(count, sizes, ids);
            for (int32_t i = 0; i < count; ++i)
                if (ClientConstantBuffer* record = AsClientConstantBuffer(ComputeBufferID(handles[i])))
                    record->device = ids[i];
            return true;
        }
        for (int32_t i = 0; i < count; ++i)
            FreeWithLabel(AsClientConstantBuffer(ComputeBufferID(handles[i])), kLabelGfxThread);
        device.DestroyComputeConstantBuffers(count, ids);
        return true;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        ComputeResources resources;
        if (!ReadComputeResources(stream, resources))
            return false;
        stream.PublishReads();
        device.UpdateComputeResources(resources);
        return true;
    }
    case kGfxCmd_PrepareComputeProgram:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        device.PrepareComputeProgram(DeviceComputeProgram(GfxCommandPointer<ComputeProgramHandle>(word)));
        return true;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        uint32_t w[4];
        if (!ReadGfxWords(stream, w, 4))
            return false;
        device.DispatchComputeProgram(DeviceComputeProgram(GfxCommandPointer<ComputeProgramHandle>(w[0])),
                                      int32_t(w[1]), int32_t(w[2]), int32_t(w[3]));
        return true;
    }
    case kGfxCmd_DispatchComputeProgramIndirect:
    {
        uint32_t w[3];
        if (!ReadGfxWords(stream, w, 3))
            return false;
        device.DispatchComputeProgramIndirect(DeviceComputeProgram(GfxCommandPointer<ComputeProgramHandle>(w[0])),
                                              ComputeBufferID(w[1]), w[2]);
        return true;
    }
    case kGfxCmd_SendVRDeviceEvent:
    {
        uint32_t w[2];
        if (!ReadGfxValue(stream, w))
            return false;
        device.SendVRDeviceEvent(int32_t(w[0]), GfxCommandPointer<void>(w[1]));
        return true;
    }
    case kGfxCmd_CreateGpuProgram:
        ProcessGpuProgramRequests(*m_ProgramRequests, &device);
        return true;
    case kGfxCmd_AsyncUploadProcess:
    {
        uint32_t w[3];
        if (!ReadGfxWords(stream, w, 3))
            return false;
        stream.PublishReads();
        device.AsyncUploadProcess(int32_t(w[0]), w[1], w[2]);
        return true;
    }
    case kGfxCmd_AsyncUploadWait:
    {
        uint32_t operation, pair[2], size;
        if (!ReadGfxValue(stream, operation) || !ReadGfxValue(stream, pair) || !ReadGfxValue(stream, size))
            return false;
        device.AsyncUploadWait(operation, GfxCommandPointer<void>(pair[0]), pair[1], size);
        return true;
    }
    default:
        handled = false;
        return true;
    }
}
