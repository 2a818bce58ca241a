#pragma once

// The device command stream's vocabulary and its shared writing and reading rules. A command is an id
// word and a fixed sequence of blocks; there is no length field, so writer and reader must take exactly
// the same block sizes in the same order (a block never straddles the end of a ring or a chained block
// and moves whole to the next place). Bulk data of a known size goes inline (published before and after)
// when it is within the stream's inline limit or a display list is recorded or replayed, else streamed
// in 4096-byte chunks each followed by the check word. Texts are a word with the length including the
// terminating zero, then the text padded to a multiple of 4.

#include "Runtime/Core/Threads/CrossThreadCommandStream.h"

#include <cstdint>
#include <cstring>

static_assert(sizeof(void*) == 4, "every pointer field of a command is one word");

enum GfxCommand : uint32_t
{
    kGfxCmd_First = 10001,
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxQueuedFrames = 10002,
    kGfxCmd_Clear = 10003,
    kGfxCmd_SetInvertCulling = 10004,
    kGfxCmd_SetForcedCullMode = 10005,
    kGfxCmd_SetInvertProjectionMatrix = 10006,
    kGfxCmd_RenderTargetBarrier = 10007,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_UpdateViewProjectionMatrix = 10020,
    kGfxCmd_SetNegativeScaleWinding = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetStageExtraBindings = 10033,
    kGfxCmd_SetTextureParams = 10034,
    kGfxCmd_SetShaderPropertiesShared = 10035,
    kGfxCmd_SetShaderPropertiesCopied = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_DestroySubProgram = 10038,
    kGfxCmd_UpdateConstantBuffer = 10039,
    kGfxCmd_ReleaseAllGeometryJobs = 10041,
    kGfxCmd_ReleaseGeometryJob = 10042,
    kGfxCmd_ScheduleGeometryJob = 10043,
    kGfxCmd_ScheduleGeometryJobs = 10044,
    kGfxCmd_BeginDynamicBatching = 10046,
    kGfxCmd_DynamicBatchMesh = 10047,
    kGfxCmd_EndDynamicBatching = 10048,
    kGfxCmd_IncrementSetPassCallCount = 10049,
    kGfxCmd_ReleaseMeshDataBlock = 10050,
    kGfxCmd_ReleaseSharedTextureData = 10051,
    kGfxCmd_ReleaseSharedPropertyTable = 10052,
    kGfxCmd_CreateTimerQuery = 10053,
    kGfxCmd_DeleteTimerQuery = 10054,
    kGfxCmd_SkinOnGPU = 10055,
    kGfxCmd_ApplyGPUSkinning = 10056,
    kGfxCmd_CreateColorSurfacePlatform = 10057,
    kGfxCmd_CreateDepthSurfacePlatform = 10058,
    kGfxCmd_MarkColorSurface = 10059,
    kGfxCmd_MarkDepthSurface = 10060,
    kGfxCmd_ReuseColorSurface = 10061,
    kGfxCmd_ReuseDepthSurface = 10062,
    kGfxCmd_UpdateAliasedRenderSurface = 10063,
    kGfxCmd_DestroyRenderSurfacePlatform = 10064,
    kGfxCmd_DiscardContents = 10065,
    kGfxCmd_SetRenderTargetsImpl = 10066,
    kGfxCmd_ResolveColorSurface = 10067,
    kGfxCmd_ResolveDepthIntoTexture = 10068,
    kGfxCmd_SetBackBufferColorDepthSurface = 10069,
    kGfxCmd_SetSurfaceMultisampleOption = 10070,
    kGfxCmd_GenerateRenderTextureMips = 10071,
    kGfxCmd_RegisterNativeTexture = 10072,
    kGfxCmd_UnregisterNativeTexture = 10073,
    kGfxCmd_UploadTexture2D = 10074,
    kGfxCmd_UploadTextureSubData2D = 10075,
    kGfxCmd_UploadTextureCube = 10076,
    kGfxCmd_UploadTexture3D = 10077,
    kGfxCmd_UploadTexture2DArray = 10078,
    kGfxCmd_UploadTextureCubeArray = 10079,
    kGfxCmd_DeleteTexture = 10080,
    kGfxCmd_CreateSparseTexture = 10081,
    kGfxCmd_UploadSparseTextureTile = 10082,
    kGfxCmd_CopyTexture = 10083,
    kGfxCmd_CopyTextureElement = 10084,
    kGfxCmd_CopyTextureRegion = 10085,
    kGfxCmd_BeginFrame = 10086,
    kGfxCmd_EndFrame = 10087,
    kGfxCmd_PresentFrame = 10088,
    kGfxCmd_HandleInvalidState = 10089,
    kGfxCmd_Flush = 10090,
    kGfxCmd_FinishRendering = 10091,
    kGfxCmd_InsertCPUFence = 10092,
    kGfxCmd_ImmediateVertex = 10093,
    kGfxCmd_ImmediateNormal = 10094,
    kGfxCmd_ImmediateColor = 10095,
    kGfxCmd_ImmediateTexCoordAll = 10096,
    kGfxCmd_ImmediateTexCoord = 10097,
    kGfxCmd_ImmediateBegin = 10098,
    kGfxCmd_ImmediateEnd = 10099,
    kGfxCmd_CaptureScreenshot = 10100,
    kGfxCmd_ReadbackImage = 10101,
    kGfxCmd_GrabIntoRenderTexture = 10102,
    kGfxCmd_SetActiveContext = 10103,
    kGfxCmd_ResetFrameStats = 10104,
    kGfxCmd_BeginFrameStats = 10105,
    kGfxCmd_EndFrameStats = 10106,
    kGfxCmd_SaveFrameStats = 10107,
    kGfxCmd_RestoreFrameStats = 10108,
    kGfxCmd_SyncFrameStats = 10109,
    kGfxCmd_SetGlobalDepthBias = 10110,
    kGfxCmd_SetWireframe = 10111,
    kGfxCmd_Quit = 10112,
    kGfxCmd_CreateBuffer = 10113,
    kGfxCmd_DeleteBuffer = 10114,
    kGfxCmd_UpdateBuffer = 10115,
    kGfxCmd_EndBufferWrite = 10116,
    kGfxCmd_DrawBuffers = 10118,
    kGfxCmd_DrawBuffersIndirect = 10119,
    kGfxCmd_DynamicGeometrySubmit = 10120,
    kGfxCmd_DynamicGeometryDraw = 10121,
    kGfxCmd_DynamicGeometryFrameStep = 10122,
    kGfxCmd_PlayDisplayList = 10123,
    kGfxCmd_EndDisplayList = 10124,
    kGfxCmd_AllocRenderSurface = 10133,
    kGfxCmd_AliasRenderSurfacePlatform = 10134,
    kGfxCmd_DeallocRenderSurface = 10135,
    kGfxCmd_ReleaseThreadOwnership = 10136,
    kGfxCmd_AcquireThreadOwnership = 10137,
    kGfxCmd_IssueLegacyPluginEvent = 10147,
    kGfxCmd_IssuePluginRenderingExtEvent = 10148,
    kGfxCmd_IssuePluginEventAndData = 10149,
    kGfxCmd_IssuePluginEvent = 10150,
    kGfxCmd_SetComputeBufferData = 10151,
    kGfxCmd_GetComputeBufferData = 10152,
    kGfxCmd_SetComputeBufferCounterValue = 10153,
    kGfxCmd_CopyComputeBufferCount = 10154,
    kGfxCmd_SetRandomWriteTargetTexture = 10155,
    kGfxCmd_SetRandomWriteTargetBuffer = 10156,
    kGfxCmd_ClearRandomWriteTargets = 10157,
    kGfxCmd_CreateComputeProgram = 10158,
    kGfxCmd_DestroyComputeProgram = 10159,
    kGfxCmd_ResolveComputeProgramResources = 10160,
    kGfxCmd_CreateComputeConstantBuffers = 10161,
    kGfxCmd_DestroyComputeConstantBuffers = 10162,
    kGfxCmd_UpdateComputeConstantBuffers = 10163,
    kGfxCmd_PrepareComputeProgram = 10164,
    kGfxCmd_UpdateComputeResources = 10165,
    kGfxCmd_DispatchComputeProgram = 10166,
    kGfxCmd_DispatchComputeProgramIndirect = 10167,
    kGfxCmd_DrawNullGeometry = 10168,
    kGfxCmd_DrawNullGeometryIndirect = 10169,
    kGfxCmd_DrawIndexedNullGeometry = 10170,
    kGfxCmd_DrawIndexedNullGeometryIndirect = 10171,
    kGfxCmd_DestroyGpuProgram = 10173,
    kGfxCmd_CopyToStereoBackBuffer = 10174,
    kGfxCmd_SetSinglePassStereo = 10175,
    kGfxCmd_SendVRDeviceEvent = 10176,
    kGfxCmd_ExecuteAsync = 10177,
    kGfxCmd_EndOfJobStream = 10178,
    kGfxCmd_NextChainedBlock = 10179,
    kGfxCmd_CreateGpuProgram = 10180,
    kGfxCmd_SetTextureName = 10181,
    kGfxCmd_SetRenderSurfaceName = 10182,
    kGfxCmd_SetBufferName = 10183,
    kGfxCmd_SetGpuProgramName = 10184,
    kGfxCmd_SetActiveDisplay = 10185,
    kGfxCmd_AsyncUploadProcess = 10186,
    kGfxCmd_AsyncUploadWait = 10187,
    kGfxCmd_Last = 10187,
};

constexpr uint32_t kGfxStreamingChunkSize = 4096;
// Compute constant buffers one command creates or destroys at most.
constexpr int32_t kGfxMaxComputeConstantBuffers = 16;
constexpr uint32_t kGfxStreamingAlignment = 4;

inline uint32_t GfxCommandPadded(uint32_t size)
{
    return (size + 3u) & ~3u;
}

// True for the ids the format leaves unassigned; the reader reports them as unhandled.
bool IsUnassignedGfxCommand(uint32_t id);

// Writer side. Null or false when the stream cannot take the bytes (an error was logged).
inline void* WriteGfxBlock(CrossThreadCommandStream& stream, uint32_t size)
{
    return stream.GetWritePointer(GfxCommandPadded(size));
}
bool WriteGfxCommand(CrossThreadCommandStream& stream, uint32_t id);
// Whether a variable-size block of n bytes exceeds what a ring takes in one piece (half the ring: a
// block never waits for more); other streams take any block. Both sides decide alike.
inline bool IsGfxBlockBeyondRing(const CrossThreadCommandStream& stream, uint32_t size)
{
    return stream.GetMode() == CrossThreadCommandStream::kModeRing && size > stream.GetWriterView().size / 2;
}
bool WriteGfxWords(CrossThreadCommandStream& stream, const uint32_t* words, uint32_t count);
// Whether n bytes of bulk data travel streamed: beyond the inline limit and not into a display list.
bool IsGfxBulkDataStreamed(const CrossThreadCommandStream& stream, uint32_t size, bool displayList);
bool WriteGfxBulkData(CrossThreadCommandStream& stream, const void* data, uint32_t size, bool displayList);
// Data that always travels as a streamed data block (size word, chunks with check words); size 0 is the
// size word alone.
bool WriteGfxStreamedData(CrossThreadCommandStream& stream, const void* data, uint32_t size);
// A null text is written as the empty one.
bool WriteGfxText(CrossThreadCommandStream& stream, const char* text);

// Reader side, taking the same sizes. Inline bulk data is read in place: *inPlace points at it and
// nothing is copied. Streamed data is copied to destination (null skips it) and *inPlace is null.
bool ReadGfxBulkData(CrossThreadCommandStream& stream, uint32_t size, bool displayList, void* destination,
                     const void** inPlace);
bool ReadGfxStreamedData(CrossThreadCommandStream& stream, uint32_t size, void* destination);
// The text in place (zero-terminated as written), null when the stream is out of step.
const char* ReadGfxText(CrossThreadCommandStream& stream);

// One fixed block of a command, copied out; false when the stream cannot be followed.
template <typename T>
bool ReadGfxValue(CrossThreadCommandStream& stream, T& out)
{
    static_assert(sizeof(T) % 4 == 0, "blocks are whole words");
    const void* source = stream.GetReadPointer(sizeof(T));
    if (source == nullptr)
        return false;
    std::memcpy(&out, source, sizeof(T));
    return true;
}

// An address field of a command.
template <typename T>
T* GfxCommandPointer(uint32_t word)
{
    return reinterpret_cast<T*>(uintptr_t(word));
}

// n words that the writer wrote as blocks of their own.
inline bool ReadGfxWords(CrossThreadCommandStream& stream, uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
        if (!ReadGfxValue(stream, words[i]))
            return false;
    return true;
}
