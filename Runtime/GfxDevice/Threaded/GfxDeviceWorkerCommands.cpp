// The worker's side of the commands that carry client records, bulk data and synchronous results.

#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/Threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <cstring>

namespace
{
// A render-target entry the worker binds: the record's surface, or the back buffer when there is none.
RenderSurfaceHandle TargetSurface(RenderSurfaceHandle record, RenderSurfaceHandle backBuffer)
{
    RenderSurfaceHandle device = DeviceSurface(record);
    return device != nullptr ? device : backBuffer;
}

template <typename Record, typename State, typename Desc>
bool CreateStateFromRecord(CrossThreadCommandStream& stream, GfxDevice& device,
                           State* (GfxDevice::*create)(const Desc&))
{
    uint32_t word;
    if (!ReadGfxValue(stream, word))
        return false;
    stream.PublishReads();
    if (auto* record = GfxCommandPointer<Record>(word))
        record->device = (device.*create)(record->desc);
    return true;
}
} // namespace

const void* GfxDeviceWorker::ReadUploadData(CrossThreadCommandStream& stream, uint32_t flags, uint32_t size)
{
    if ((flags & 1u) == 0)
        return ReadBulk(stream, size);
    uint32_t address;
    if (!ReadGfxValue(stream, address))
        return nullptr;
    return GfxCommandPointer<const void>(address);
}

const void* GfxDeviceWorker::ReadBulk(CrossThreadCommandStream& stream, uint32_t size)
{
    if (!IsGfxBulkDataStreamed(stream, size, false))
    {
        const void* inPlace = nullptr;
        if (!ReadGfxBulkData(stream, size, false, nullptr, &inPlace))
            return nullptr;
        return inPlace != nullptr ? inPlace : m_Scratch.data();
    }
    // The bytes are all written here before they are used: no clearing.
    if (!m_Scratch.resize_uninitialized((size + 15u) / 16u))
    {
        LogMessage("Gfx command stream: no memory to stage bulk data", 0, "", 0, kLogModeError);
        return nullptr;
    }
    if (!ReadGfxStreamedData(stream, size, m_Scratch.data()))
        return nullptr;
    return m_Scratch.data();
}

bool GfxDeviceWorker::RunResourceCommand(uint32_t id, CrossThreadCommandStream& stream, bool& handled)
{
    GfxRealDevice& device = *m_Device;
    handled = true;
    switch (id)
    {
    case kGfxCmd_CreateBlendState:
        return CreateStateFromRecord<ClientBlendState>(stream, device, &GfxDevice::CreateBlendState);
    case kGfxCmd_CreateDepthState:
        return CreateStateFromRecord<ClientDepthState>(stream, device, &GfxDevice::CreateDepthState);
    case kGfxCmd_CreateStencilState:
        return CreateStateFromRecord<ClientStencilState>(stream, device, &GfxDevice::CreateStencilState);
    case kGfxCmd_CreateRasterState:
        return CreateStateFromRecord<ClientRasterState>(stream, device, &GfxDevice::CreateRasterState);
    case kGfxCmd_SetTextures:
    {
        int32_t stage, count;
        if (!ReadGfxValue(stream, stage) || !ReadGfxValue(stream, count) || count < 0)
            return false;
        const void* bindings = nullptr;
        if (count > 0 && (bindings = stream.GetReadPointer(uint32_t(count) * sizeof(GfxTextureBinding))) == nullptr)
            return false;
        device.SetTextures(stage, count, static_cast<const GfxTextureBinding*>(bindings));
        return true;
    }
    case kGfxCmd_SetTextureParams:
    {
        TextureID texture;
        GfxSamplerDesc sampler;
        if (!ReadGfxValue(stream, texture) || !ReadGfxValue(stream, sampler))
            return false;
        stream.PublishReads();
        device.SetTextureParams(texture, sampler);
        return true;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        uint32_t w[7];
        if (!ReadGfxValue(stream, w))
            return false;
        device.BeginDynamicBatching(w[0], w[1], int32_t(w[2]),
                                    ResolveClientVertexDeclaration(device, GfxCommandPointer<VertexDeclaration>(w[3])),
                                    int32_t(w[4]), int32_t(w[5]), int32_t(w[6]));
        return true;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        const auto* block = static_cast<const uint8_t*>(stream.GetReadPointer(180));
        if (block == nullptr)
            return false;
        Matrix4x4f matrix;
        BatchVertexSource source;
        uint32_t w[6];
        std::memcpy(&matrix, block, 64);
        std::memcpy(&source, block + 64, 92);
        std::memcpy(w, block + 156, 24);
        stream.PublishReads();
        device.DynamicBatchMesh(matrix, source, int32_t(w[0]), int32_t(w[1]), GfxCommandPointer<const uint16_t>(w[2]),
                                int32_t(w[3]), w[4], w[5]);
        return true;
    }
    case kGfxCmd_EndDynamicBatching:
    {
        uint32_t transformType;
        if (!ReadGfxValue(stream, transformType))
            return false;
        stream.PublishReads();
        device.EndDynamicBatching(transformType);
        return true;
    }
    case kGfxCmd_IncrementSetPassCallCount:
        device.IncrementSetPassCallCount();
        return true;
    case kGfxCmd_ReleaseMeshDataBlock:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseSharedPropertyTable:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        // The shared blocks are released by the base bodies here, never by a back end.
        if (id == kGfxCmd_ReleaseMeshDataBlock)
            device.GfxDevice::ReleaseMeshDataBlock(GfxCommandPointer<SharedMeshData>(word));
        else if (id == kGfxCmd_ReleaseSharedTextureData)
            device.GfxDevice::ReleaseSharedTextureData(GfxCommandPointer<SharedTextureData>(word));
        else
            device.GfxDevice::ReleaseSharedPropertyTable(GfxCommandPointer<ShaderPropertyTable>(word));
        return true;
    }
    case kGfxCmd_CreateTimerQuery:
    case kGfxCmd_DeleteTimerQuery:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        auto* record = GfxCommandPointer<ClientTimerQuery>(word);
        if (record == nullptr)
            return true;
        if (id == kGfxCmd_CreateTimerQuery)
        {
            record->device = device.CreateTimerQuery();
            return true;
        }
        if (record->device != nullptr)
            device.DeleteTimerQuery(record->device);
        delete record;
        return true;
    }
    case kGfxCmd_AllocRenderSurface:
    {
        uint32_t word, color;
        if (!ReadGfxValue(stream, word) || !ReadGfxValue(stream, color))
            return false;
        stream.PublishReads();
        if (auto* record = GfxCommandPointer<ClientSurfaceRecord>(word))
            record->device = device.AllocRenderSurface((color & 0xFFu) != 0);
        return true;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        stream.PublishReads();
        if (auto* record = GfxCommandPointer<ClientSurfaceRecord>(word))
        {
            if (record->device != nullptr)
                device.DeallocRenderSurface(record->device);
            FreeWithLabel(record, kLabelGfxThread);
        }
        return true;
    }
    case kGfxCmd_CreateColorSurfacePlatform:
    case kGfxCmd_CreateDepthSurfacePlatform:
    {
        uint32_t word;
        int32_t format;
        if (!ReadGfxValue(stream, word) || !ReadGfxValue(stream, format))
            return false;
        stream.PublishReads();
        auto* record = GfxCommandPointer<ClientSurfaceRecord>(word);
        if (record == nullptr)
            return true;
        bool created = false;
        if (record->device != nullptr)
        {
            std::memcpy(record->device, &record->head, sizeof(RenderSurface));
            created = id == kGfxCmd_CreateColorSurfacePlatform
                          ? device.CreateColorSurfacePlatform(*record->device, format)
                          : device.CreateDepthSurfacePlatform(*record->device, format);
        }
        if (!created)
        {
            record->head.flags |= kRenderSurfaceCreationFailed;
            if (record->device != nullptr)
                record->device->flags |= kRenderSurfaceCreationFailed;
        }
        return true;
    }
    case kGfxCmd_DestroyRenderSurfacePlatform:
    case kGfxCmd_DiscardContents:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        stream.PublishReads();
        RenderSurfaceHandle surface = DeviceSurface(GfxCommandPointer<RenderSurface>(word));
        if (id == kGfxCmd_DiscardContents)
            device.DiscardContents(surface);
        else if (surface != nullptr)
            device.DestroyRenderSurfacePlatform(*surface);
        return true;
    }
    case kGfxCmd_ResolveColorSurface:
    case kGfxCmd_SetBackBufferColorDepthSurface:
    {
        uint32_t first, second;
        if (!ReadGfxValue(stream, first) || !ReadGfxValue(stream, second))
            return false;
        stream.PublishReads();
        RenderSurfaceHandle a = DeviceSurface(GfxCommandPointer<RenderSurface>(first));
        RenderSurfaceHandle b = DeviceSurface(GfxCommandPointer<RenderSurface>(second));
        if (id == kGfxCmd_ResolveColorSurface)
            device.ResolveColorSurface(a, b);
        else
            device.SetBackBufferColorDepthSurface(a, b);
        return true;
    }
    case kGfxCmd_SetRenderTargetsImpl:
    {
        RenderTargetSetup setup;
        if (!ReadGfxValue(stream, setup))
            return false;
        stream.PublishReads();
        const int32_t count = setup.colorCount < 0 ? 0 : setup.colorCount > 8 ? 8 : setup.colorCount;
        for (int32_t i = 0; i < count; ++i)
            setup.color[i] = TargetSurface(setup.color[i], device.GetBackBufferColorSurface());
        setup.depth = TargetSurface(setup.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
        return true;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        uint32_t w[6];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        device.GrabIntoRenderTexture(DeviceSurface(GfxCommandPointer<RenderSurface>(w[0])),
                                     DeviceSurface(GfxCommandPointer<RenderSurface>(w[1])), int32_t(w[2]),
                                     int32_t(w[3]), int32_t(w[4]), int32_t(w[5]));
        return true;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        uint32_t w[3];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        device.RegisterNativeTexture(TextureID(w[0]), GfxCommandPointer<void>(w[1]), int32_t(w[2]));
        return true;
    }
    case kGfxCmd_UnregisterNativeTexture:
    case kGfxCmd_DeleteTexture:
    {
        TextureID texture;
        if (!ReadGfxValue(stream, texture))
            return false;
        if (id == kGfxCmd_DeleteTexture)
            device.DeleteTexture(texture);
        else
            device.UnregisterNativeTexture(texture);
        return true;
    }
    case kGfxCmd_UploadTexture2D:
    case kGfxCmd_UploadTextureCube:
    {
        uint32_t w[9] = {};
        const void* block = stream.GetReadPointer(id == kGfxCmd_UploadTexture2D ? 36 : 28);
        if (block == nullptr)
            return false;
        std::memcpy(w, block, id == kGfxCmd_UploadTexture2D ? 36 : 28);
        const uint32_t flags = id == kGfxCmd_UploadTexture2D ? w[7] : w[6];
        const uint32_t size = w[id == kGfxCmd_UploadTexture2D ? 2 : 1];
        const void* data = ReadUploadData(stream, flags, size);
        if (data == nullptr)
            return false;
        if (id == kGfxCmd_UploadTexture2D)
            device.UploadTexture2D(TextureID(w[0]), int32_t(w[1]), data, size, int32_t(w[3]), int32_t(w[4]),
                                   int32_t(w[5]), int32_t(w[6]), flags, int32_t(w[8]));
        else
            device.UploadTextureCube(TextureID(w[0]), data, int32_t(w[2]), flags, size, int32_t(w[3]), int32_t(w[4]),
                                     int32_t(w[5]));
        stream.PublishReads();
        return true;
    }
    case kGfxCmd_CreateBuffer:
    {
        uint32_t word, hasData, uploadFlags;
        if (!ReadGfxValue(stream, word) || !ReadGfxValue(stream, hasData) || !ReadGfxValue(stream, uploadFlags))
            return false;
        auto* record = GfxCommandPointer<ClientBufferRecord>(word);
        if (record == nullptr)
            return false;
        const void* data = nullptr;
        if ((hasData & 0xFFu) != 0)
        {
            if (uploadFlags & 1u)
            {
                uint32_t address;
                if (!ReadGfxValue(stream, address))
                    return false;
                data = GfxCommandPointer<const void>(address);
            }
            else if ((data = ReadBulk(stream, record->desc.size)) == nullptr)
                return false;
        }
        stream.PublishReads();
        record->device = device.CreateBuffer(record->desc, data);
        return true;
    }
    case kGfxCmd_UpdateBuffer:
    {
        uint32_t w[3];
        if (!ReadGfxValue(stream, w))
            return false;
        auto* record = GfxCommandPointer<ClientBufferRecord>(w[0]);
        if (record == nullptr)
            return false;
        const void* data = nullptr;
        if (w[2] != 0)
        {
            if (w[1] & 1u)
            {
                uint32_t address;
                if (!ReadGfxValue(stream, address))
                    return false;
                data = GfxCommandPointer<const void>(address);
            }
            else if ((data = ReadBulk(stream, record->desc.size)) == nullptr)
                return false;
        }
        stream.PublishReads();
        device.UpdateBuffer(record->device, data, record->desc.size);
        return true;
    }
    case kGfxCmd_EndBufferWrite:
    {
        uint32_t w[3];
        if (!ReadGfxValue(stream, w))
            return false;
        auto* record = GfxCommandPointer<ClientBufferRecord>(w[0]);
        const void* data = ReadBulk(stream, w[2]);
        if (record == nullptr || data == nullptr)
            return false;
        const uint32_t offset = w[1], size = w[2], limit = record->desc.size;
        if (offset > limit || size > limit || uint64_t(offset) + size > limit)
        {
            LogMessage("Illegal offset/size in BeginBufferWrite()", 0, "", 0, kLogModeError);
            return true;
        }
        if (void* target = device.BeginBufferWrite(record->device, offset, size))
        {
            std::memcpy(target, data, size);
            device.EndBufferWrite(record->device, size);
        }
        return true;
    }
    case kGfxCmd_DeleteBuffer:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        if (auto* record = GfxCommandPointer<ClientBufferRecord>(word))
        {
            if (record->device != nullptr)
                device.DeleteBuffer(record->device);
            FreeWithLabel(record->writeMemory, kLabelGfxThread);
            FreeWithLabel(record, kLabelGfxThread);
        }
        return true;
    }
    case kGfxCmd_CaptureScreenshot:
    {
        uint32_t w[6];
        if (!ReadGfxValue(stream, w))
            return false;
        const bool result = device.CaptureScreenshot(int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3]),
                                                     GfxCommandPointer<uint8_t>(w[4]));
        *GfxCommandPointer<bool>(w[5]) = result;
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_ReadbackImage:
    {
        uint32_t w[8];
        if (!ReadGfxValue(stream, w))
            return false;
        const bool result = device.ReadbackImage(*GfxCommandPointer<GfxImage>(w[0]), int32_t(w[1]), int32_t(w[2]),
                                                 int32_t(w[3]), int32_t(w[4]), int32_t(w[5]), int32_t(w[6]));
        *GfxCommandPointer<bool>(w[7]) = result;
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_SetActiveContext:
    {
        uint32_t context, color, depth;
        if (!ReadGfxValue(stream, context) || !ReadGfxValue(stream, color) || !ReadGfxValue(stream, depth))
            return false;
        device.SetActiveContext(GfxCommandPointer<void>(context));
        if (auto* record = GfxCommandPointer<ClientSurfaceRecord>(color))
            record->device = device.GetBackBufferColorSurface();
        if (auto* record = GfxCommandPointer<ClientSurfaceRecord>(depth))
            record->device = device.GetBackBufferDepthSurface();
        Signal(m_CommandDone);
        return true;
    }
    case kGfxCmd_BeginFrameStats:
        device.GetFrameStats().BeginTiming();
        return true;
    case kGfxCmd_EndFrameStats:
        device.GetFrameStats().EndTimingRender();
        return true;
    case kGfxCmd_SaveFrameStats:
        device.SaveFrameStats();
        return true;
    case kGfxCmd_RestoreFrameStats:
        device.RestoreFrameStats();
        return true;
    case kGfxCmd_SyncFrameStats:
    {
        std::lock_guard<std::mutex> lock(m_StatsMutex);
        GfxDeviceStats& current = device.GetFrameStats();
        current.BeforeCopyOut();
        m_StatsCopy = current;
        return true;
    }
    case kGfxCmd_IssueLegacyPluginEvent:
    {
        int32_t eventId;
        if (!ReadGfxValue(stream, eventId))
            return false;
        device.IssueLegacyPluginEvent(eventId);
        return true;
    }
    case kGfxCmd_IssuePluginEvent:
    {
        uint32_t callback;
        int32_t eventId;
        if (!ReadGfxValue(stream, callback) || !ReadGfxValue(stream, eventId))
            return false;
        device.IssuePluginEvent(reinterpret_cast<PluginEventCallback>(uintptr_t(callback)), eventId);
        return true;
    }
    case kGfxCmd_IssuePluginEventAndData:
    {
        uint32_t callback, size;
        int32_t eventId;
        if (!ReadGfxValue(stream, callback) || !ReadGfxValue(stream, eventId) || !ReadGfxValue(stream, size))
            return false;
        void* data;
        if (size > 0)
        {
            // In place: the bytes stay unreleased until the callback has run.
            data = const_cast<void*>(stream.GetReadPointer(GfxCommandPadded(size)));
            if (data == nullptr)
                return false;
        }
        else
        {
            uint32_t address;
            if (!ReadGfxValue(stream, address))
                return false;
            data = GfxCommandPointer<void>(address);
        }
        device.IssuePluginEventAndData(reinterpret_cast<PluginEventAndDataCallback>(uintptr_t(callback)), eventId, data,
                                       size);
        stream.PublishReads();
        return true;
    }
    case kGfxCmd_SetSinglePassStereo:
    {
        int32_t mode;
        if (!ReadGfxValue(stream, mode))
            return false;
        device.SetSinglePassStereo(mode);
        return true;
    }
    case kGfxCmd_MarkColorSurface:
    case kGfxCmd_MarkDepthSurface:
    {
        uint32_t w[2];
        if (!ReadGfxWords(stream, w, 2))
            return false;
        RenderSurfaceHandle surface = DeviceSurface(GfxCommandPointer<RenderSurface>(w[0]));
        if (id == kGfxCmd_MarkColorSurface)
            device.MarkColorSurface(surface, (w[1] & 0xFFu) != 0);
        else
            device.MarkDepthSurface(surface, (w[1] & 0xFFu) != 0);
        return true;
    }
    case kGfxCmd_ReuseColorSurface:
    {
        uint32_t w[5];
        if (!ReadGfxWords(stream, w, 5))
            return false;
        stream.PublishReads();
        device.ReuseColorSurface(DeviceSurface(GfxCommandPointer<RenderSurface>(w[0])), w[1], w[2], w[3], w[4]);
        return true;
    }
    case kGfxCmd_ReuseDepthSurface:
    {
        uint32_t w[6];
        if (!ReadGfxWords(stream, w, 6))
            return false;
        stream.PublishReads();
        device.ReuseDepthSurface(DeviceSurface(GfxCommandPointer<RenderSurface>(w[0])), int32_t(w[1] & 0xFFu), w[2],
                                 w[3], w[4], w[5]);
        return true;
    }
    case kGfxCmd_UpdateAliasedRenderSurface:
    case kGfxCmd_AliasRenderSurfacePlatform:
    {
        uint32_t w[2];
        if (!ReadGfxWords(stream, w, 2))
            return false;
        stream.PublishReads();
        auto* record = GfxCommandPointer<ClientSurfaceRecord>(w[0]);
        if (record == nullptr || record->device == nullptr)
            return true;
        if (id == kGfxCmd_UpdateAliasedRenderSurface)
        {
            std::memcpy(record->device, &record->head, sizeof(RenderSurface));
            device.UpdateAliasedRenderSurface(*record->device, TextureID(w[1]));
        }
        else if (RenderSurfaceHandle source = DeviceSurface(GfxCommandPointer<RenderSurface>(w[1])))
            device.AliasRenderSurfacePlatform(*record->device, *source);
        return true;
    }
    case kGfxCmd_SetSurfaceMultisampleOption:
    case kGfxCmd_ResolveDepthIntoTexture:
    case kGfxCmd_CopyTexture:
    {
        uint32_t w[2];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        if (id == kGfxCmd_SetSurfaceMultisampleOption)
            device.SetSurfaceMultisampleOption(DeviceSurface(GfxCommandPointer<RenderSurface>(w[0])), w[1]);
        else if (id == kGfxCmd_ResolveDepthIntoTexture)
            device.ResolveDepthIntoTexture(DeviceSurface(GfxCommandPointer<RenderSurface>(w[0])),
                                           DeviceSurface(GfxCommandPointer<RenderSurface>(w[1])));
        else
            device.CopyTexture(TextureID(w[0]), TextureID(w[1]));
        return true;
    }
    case kGfxCmd_GenerateRenderTextureMips:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        stream.PublishReads();
        device.GenerateRenderTextureMips(DeviceSurface(GfxCommandPointer<RenderSurface>(word)));
        return true;
    }
    case kGfxCmd_CopyTextureElement:
    {
        uint32_t w[8];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        device.CopyTextureElement(TextureID(w[0]), int32_t(w[1]), int32_t(w[2]), TextureID(w[3]), int32_t(w[4]),
                                  int32_t(w[5]));
        return true;
    }
    case kGfxCmd_CopyTextureRegion:
    {
        uint32_t w[14];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        device.CopyTextureRegion(TextureID(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3]), int32_t(w[4]),
                                 int32_t(w[5]), int32_t(w[6]), TextureID(w[7]), int32_t(w[8]), int32_t(w[9]),
                                 int32_t(w[10]), int32_t(w[11]));
        return true;
    }
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        float v[3];
        if (!ReadGfxValue(stream, v))
            return false;
        stream.PublishReads();
        if (id == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v[0], v[1], v[2]);
        else
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
        return true;
    }
    case kGfxCmd_ImmediateColor:
    {
        float v[4];
        if (!ReadGfxValue(stream, v))
            return false;
        stream.PublishReads();
        device.ImmediateColor(v[0], v[1], v[2], v[3]);
        return true;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        uint32_t w[4];
        if (!ReadGfxValue(stream, w))
            return false;
        stream.PublishReads();
        float v[3];
        std::memcpy(v, &w[1], 12);
        device.ImmediateTexCoord(int32_t(w[0]), v[0], v[1], v[2]);
        return true;
    }
    case kGfxCmd_ImmediateBegin:
    {
        uint32_t w[2];
        if (!ReadGfxValue(stream, w))
            return false;
        device.ImmediateBegin(int32_t(w[0]), w[1]);
        return true;
    }
    case kGfxCmd_ImmediateEnd:
        stream.PublishReads();
        device.ImmediateEnd();
        return true;
    case kGfxCmd_SetComputeBufferCounterValue:
    case kGfxCmd_SetRandomWriteTargetTexture:
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        uint32_t w[2];
        if (!ReadGfxWords(stream, w, 2))
            return false;
        if (id == kGfxCmd_SetComputeBufferCounterValue)
            device.SetComputeBufferCounterValue(ComputeBufferID(w[0]), w[1]);
        else if (id == kGfxCmd_SetRandomWriteTargetTexture)
            device.SetRandomWriteTargetTexture(int32_t(w[0]), TextureID(w[1]));
        else
            device.SetRandomWriteTargetBuffer(int32_t(w[0]), ComputeBufferID(w[1]));
        return true;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        return true;
    case kGfxCmd_CopyComputeBufferCount:
    case kGfxCmd_DrawNullGeometry:
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        uint32_t w[3];
        if (!ReadGfxWords(stream, w, 3))
            return false;
        if (id == kGfxCmd_CopyComputeBufferCount)
            device.CopyComputeBufferCount(ComputeBufferID(w[0]), ComputeBufferID(w[1]), w[2]);
        else if (id == kGfxCmd_DrawNullGeometry)
            device.DrawNullGeometry(int32_t(w[0]), int32_t(w[1]), int32_t(w[2]));
        else
            device.DrawNullGeometryIndirect(int32_t(w[0]), ComputeBufferID(w[1]), w[2]);
        return true;
    }
    case kGfxCmd_DrawIndexedNullGeometry:
    {
        uint32_t w[5];
        if (!ReadGfxWords(stream, w, 5))
            return false;
        device.DrawIndexedNullGeometry(int32_t(w[0]), DeviceBuffer(GfxCommandPointer<GfxBuffer>(w[1])), int32_t(w[2]),
                                       int32_t(w[3]), int32_t(w[4]));
        return true;
    }
    case kGfxCmd_DrawIndexedNullGeometryIndirect:
    {
        uint32_t w[4];
        if (!ReadGfxWords(stream, w, 4))
            return false;
        device.DrawIndexedNullGeometryIndirect(int32_t(w[0]), DeviceBuffer(GfxCommandPointer<GfxBuffer>(w[1])),
                                               ComputeBufferID(w[2]), w[3]);
        return true;
    }
    case kGfxCmd_DestroyGpuProgram:
    case kGfxCmd_CopyToStereoBackBuffer:
    case kGfxCmd_SetActiveDisplay:
    {
        uint32_t word;
        if (!ReadGfxValue(stream, word))
            return false;
        if (id == kGfxCmd_DestroyGpuProgram)
            device.DestroyGpuProgram(GfxCommandPointer<GpuProgram>(word));
        else if (id == kGfxCmd_CopyToStereoBackBuffer)
            device.CopyToStereoBackBuffer(word != 0);
        else
            device.SetActiveDisplay(int32_t(word));
        return true;
    }
    case kGfxCmd_SetTextureName:
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        uint32_t head[2];
        if (!ReadGfxValue(stream, head) || head[1] == 0)
            return false;
        const auto* text = static_cast<const char*>(stream.GetReadPointer(GfxCommandPadded(head[1])));
        if (text == nullptr || text[head[1] - 1] != '\0')
            return false;
        if (id == kGfxCmd_SetTextureName)
            device.SetTextureName(TextureID(head[0]), text);
        else if (id == kGfxCmd_SetRenderSurfaceName)
            device.SetRenderSurfaceName(DeviceSurface(GfxCommandPointer<RenderSurface>(head[0])), text);
        else if (id == kGfxCmd_SetBufferName)
            device.SetBufferName(DeviceBuffer(GfxCommandPointer<GfxBuffer>(head[0])), text);
        else
            device.SetGpuProgramName(GfxCommandPointer<GpuProgram>(head[0]), text);
        return true;
    }
    case kGfxCmd_HandleInvalidState:
    {
        uint32_t address;
        if (!ReadGfxValue(stream, address))
            return false;
        const bool result = device.HandleInvalidState();
        if (auto* target = GfxCommandPointer<bool>(address))
            *target = result;
        Signal(m_CommandDone);
        return true;
    }
    default:
        return RunProgramCommand(id, stream, handled);
    }
}
