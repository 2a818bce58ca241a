#pragma once

// The device the main thread uses when the back end runs behind a command stream. Each operation either
// answers from state mirrored here, writes one command for the worker (while serializing: threaded and
// not holding the back end), or calls the back end directly with client records translated to back-end
// objects. Back-end objects created through a command exist only after the worker has run it, so callers
// get client records (GfxClientRecords.h) that the worker fills in.
//
// The few operations that are no command (native pointers, and those whose arguments a command cannot
// carry yet) still reach the back end in order: the client takes the device from the worker for the call
// (the hand-over drains the stream first) and gives it back.
//
// Once the worker has lost the device (it could not follow the stream, or a wait failed) nothing more is
// written: commands are dropped and synchronous calls answer their failure values.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Threaded/GeometryJobHandleMap.h"
#include "Runtime/GfxDevice/Threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/CrossThreadCommandStream.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <map>
#include <type_traits>

class GfxDeviceWorker;

class GfxDeviceClient : public GfxDevice
{
public:
    static constexpr uint32_t kDefaultRingSize = 0x800000;
    static constexpr int32_t kMaxComputeConstantBuffers = kGfxMaxComputeConstantBuffers;
    // Draws with at most these counts are written as one reservation when they fit.
    static constexpr int32_t kMaxSpanStreams = 64;
    static constexpr int32_t kMaxSpanRanges = 4096;

    explicit GfxDeviceClient(uint32_t creationFlags);
    ~GfxDeviceClient() override;

    // Creation (see CreateGfxDeviceClient): streams, worker, back end.
    bool CreateStreams(uint32_t ringSize);
    void SetWorker(GfxDeviceWorker* worker);
    void SetRealDevice(GfxRealDevice* device);

    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    GfxRealDevice* GetRealDevice() const { return m_RealDevice; }
    CrossThreadCommandStream& GetCommandStream() { return *m_MainStream; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    bool IsDeviceLost() const { return m_DeviceLost->load(); }
    int32_t GetOwnershipCount() const { return m_OwnershipCount; }

    void InvalidateState() override;
    void BeforePluginEvent() override {}
    void AfterPluginEvent() override {}
    int32_t GetDeviceLevel() const override;
    void SetMaxQueuedFrames(int32_t frames) override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void RenderTargetBarrier() override;
    int32_t GetRenderJobThreadCount(int32_t itemCount) const override;
    int32_t GetMinRenderJobItemCount() const override;
    DeviceBlendState* CreateBlendState(const GfxBlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const GfxDepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const GfxStencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const GfxRasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t reference) override;
    void SetExtraStencilRefBits(int32_t bits) override { m_ExtraStencilRefBits = bits; }
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void SetInvertCulling(bool enable) override;
    void SetForcedCullMode(int32_t mode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetNegativeScaleWinding(bool negative) override;
    void SetViewport(const GfxRectInt& rect) override;
    GfxRectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxRectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    GfxRectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetStageExtraBindings(int32_t stage, int32_t count, const int32_t* entries) override;
    void SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler) override;
    void SetShaderPropertiesShared(const ShaderPropertyTable* properties) override;
    void SetShaderPropertiesCopied(const ShaderPropertyTable* properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const void* data, size_t size, void* output) override;
    void SetShadersMainThread(const GfxPassPrograms& programs) override;
    bool IsShaderActive(int32_t stage) const override;
    void DestroySubProgram(SubProgram* program) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                     const GfxDrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t flags) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t wordA, int32_t wordB, ComputeBufferID arguments,
                             uint32_t offset) override;
    void ScheduleGeometryJob(GeometryJobFunction function, GfxGeometryJobRequest* requests, int32_t count) override;
    void ScheduleGeometryJobs(GeometryJobFunction function, GeometryJobCompletion completion,
                              GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs, int32_t count,
                              int32_t topology, void* outputChunk) override;
    void ReleaseGeometryJob(uint32_t jobHandle) override;
    void ReleaseAllGeometryJobs() override;
    void WaitAllGeometryJobFences() override;
    void BeginDynamicBatching(uint32_t shaderChannels, uint32_t sourceChannels, int32_t stride,
                              VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                              int32_t topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexSource& source, int32_t firstVertex,
                          int32_t vertexCount, const uint16_t* indices, int32_t indexCount, uint32_t transformWordA,
                          uint32_t transformWordB) override;
    int32_t EndDynamicBatching(uint32_t transformType) override;
    void IncrementSetPassCallCount() override;
    void ReleaseMeshDataBlock(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseSharedPropertyTable(ShaderPropertyTable* table) override;
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void SkinOnGPU(GpuSkin* skin, const GpuSkinData* data) override;
    void ApplyGPUSkinning(void* destination, int32_t a, const void* b, const void* c, size_t d, uint32_t e) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle surface) override;
    void ClearActiveSurfaceHints() override;
    void MarkRestoreExpected(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int32_t GetActiveRenderTargetWidth() const override;
    int32_t GetActiveRenderTargetHeight() const override;
    bool IsActiveTargetBackBuffer() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    size_t GetRenderSurfaceSize(bool) const override { return sizeof(ClientSurfaceRecord); }
    RenderSurfaceHandle AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceHandle surface) override;
    bool CreateColorSurfacePlatform(RenderSurface& surface, int32_t format) override;
    bool CreateDepthSurfacePlatform(RenderSurface& surface, int32_t depthFormat) override;
    void MarkColorSurface(RenderSurfaceHandle surface, bool flag) override;
    void MarkDepthSurface(RenderSurfaceHandle surface, bool flag) override;
    void ReuseColorSurface(RenderSurfaceHandle surface, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    void ReuseDepthSurface(RenderSurfaceHandle surface, int32_t kind, uint32_t a, uint32_t b, uint32_t c,
                           uint32_t d) override;
    void DestroyRenderSurfacePlatform(RenderSurface& surface) override;
    void AliasRenderSurfacePlatform(RenderSurface& destination, const RenderSurface& source) override;
    void UpdateAliasedRenderSurface(RenderSurface& surface, TextureID previous) override;
    bool IsRenderTextureSizeSupported(int32_t width, int32_t height) const override;
    void SetSurfaceMultisampleOption(RenderSurfaceHandle surface, uint32_t option) override;
    void RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID id) override;
    void UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, uint32_t flags, int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID id, const void* data, int32_t mip, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t flags, size_t size,
                           int32_t format, int32_t mipCount, int32_t colorSpace) override;
    void UploadTexture3D(TextureID id, const void* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         int32_t format, int32_t mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID id) override;
    void UploadTexture2DArray(TextureID id, const void* data, size_t size, int32_t a, int32_t b, int32_t c, int32_t d,
                              int32_t e, uint32_t flags, int32_t f) override;
    void UploadTextureCubeArray(TextureID id, const void* data, size_t size, int32_t a, int32_t b, int32_t c, int32_t d,
                                int32_t e, uint32_t flags, int32_t f) override;
    void GenerateRenderTextureMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t a, int32_t b, TextureID destination, int32_t c,
                            int32_t d) override;
    void CopyTextureRegion(TextureID source, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                           TextureID destination, int32_t g, int32_t h, int32_t i, int32_t j) override;
    TileSize CreateSparseTexture(TextureID id, int32_t width, int32_t height, int32_t format, int32_t mips) override;
    void UploadSparseTextureTile(TextureID id, int32_t x, int32_t y, int32_t mip, const void* data, size_t size,
                                 int32_t rowPitch) override;
    int32_t GetPresentMode() const override;
    void AfterGeometryJobFences() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFramePlatform() override { PresentFrame(-1); }
    void PresentFrame(int32_t argument) override;
    void DynamicGeometryFrameStep(int32_t frameNumber) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void SpareHook() override;
    void Flush() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t topology, uint32_t shaderChannels) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination) override;
    bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX,
                       int32_t destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SyncFrameStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID id, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void WakeRenderThread() override;
    int32_t GetDefaultRenderTextureFormat() const override;
    int32_t GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeDevicePointer() override;
    void* GetNativeTexturePointer(TextureID id) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID id) override;
    void* GetNativeRenderBufferPointer(RenderSurfaceHandle surface) override { return DeviceSurface(surface); }
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int32_t eventId, void* data,
                                 size_t size) override;
    void IssuePluginRenderingExtEvent(PluginEventAndDataCallback callback, void* data) override;
    void IssueLegacyPluginEvent(int32_t eventId) override;
    void IssuePluginEvent(PluginEventCallback callback, int32_t eventId) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID id) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID id) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override;
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle*& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle* program, ComputeResourceReflection* reflection) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* handles) override;
    void DestroyComputeConstantBuffers(int32_t count, const ComputeBufferID* handles) override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void UpdateComputeConstantBuffers(int32_t count, const ComputeBufferID* handles, const uint32_t* a,
                                      const uint32_t* b, const uint8_t* data) override;
    void UpdateComputeResources(const ComputeResources& resources) override;
    void PrepareComputeProgram(ComputeProgramHandle* program) override;
    void DispatchComputeProgram(ComputeProgramHandle* program, int32_t x, int32_t y, int32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID arguments,
                                        uint32_t offset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 int32_t firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t offset) override;
    void CopyToStereoBackBuffer(bool rightEye) override;
    void SetSinglePassStereo(int32_t mode) override;
    void* SendVRDeviceEvent(int32_t eventCode, void* data) override;
    bool QueryDeviceFlag() override;
    int32_t GetCacheGeneration() const override { return m_CacheGeneration; }
    bool SetActiveDisplay(int32_t display) override;
    void AsyncUploadProcess(int32_t mode, uint32_t wordA, uint32_t wordB) override;
    void AsyncUploadWait(uint32_t wordA, void* asset, uint32_t stamp, uint32_t wordB) override;
    bool StepsDynamicGeometryAtEndOfFrame() const override;
    void CopyContextDataFrom(GfxDevice& other) override;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

private:
    template <typename Desc, typename State>
    struct DescLess
    {
        bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
    };
    template <typename Desc, typename State>
    using StateCache = std::map<Desc, ClientStateRecord<Desc, State>*, DescLess<Desc, State>>;

    // The write path is inline: every command costs a few compares and stores on the main thread.

    // Starts a command in the current stream; false (nothing written) once the device is lost.
    bool Command(uint32_t id)
    {
        if (IsDeviceLost())
            return false;
        Word(id);
        return true;
    }
    // A block of the current command; scratch memory when the stream refused it, so callers need no check.
    void* Block(uint32_t size)
    {
        if (void* block = m_Stream->GetWritePointer((size + 3u) & ~3u))
            return block;
        return RefusedBlock(size);
    }
    // Out of line and bound locally: the inline callers need no PIC register for it.
    [[gnu::visibility("hidden")]] void* RefusedBlock(uint32_t size);
    void Word(uint32_t word) { std::memcpy(Block(4), &word, 4); }
    // The id and the whole fixed part of a command as one reservation, when it fits below the stream's
    // limit (the blocks then lie where block-by-block reservations would put them): where the payload
    // goes, with the id written. Null otherwise, and the caller writes block by block.
    uint8_t* CommandSpan(uint32_t id, uint32_t payloadSize)
    {
        auto* span = static_cast<uint8_t*>(m_Stream->TryGetWritePointer(4u + payloadSize));
        if (span == nullptr)
            return nullptr;
        std::memcpy(span, &id, 4);
        return span + 4;
    }
    template <typename T>
    void Value(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "blocks are whole words");
        std::memcpy(Block(sizeof(T)), &value, sizeof(T));
    }
    void Publish() { m_Stream->PublishWrites(); }
    // While serializing: the command with each word as a block of its own (publish after when asked),
    // true; else false and the caller calls the back end. Nothing is written once the device is lost.
    bool SendWords(uint32_t id, std::initializer_list<uint32_t> words, bool publish = false)
    {
        return SendWordList(id, words, publish, false);
    }
    // The same with all words in one block.
    bool SendBlock(uint32_t id, std::initializer_list<uint32_t> words, bool publish = false)
    {
        return SendWordList(id, words, publish, true);
    }
    [[gnu::always_inline]] bool SendWordList(uint32_t id, std::initializer_list<uint32_t> words, bool publish,
                                             bool oneBlock)
    {
        if (!m_Serializing)
            return false;
        if (IsDeviceLost())
            return true;
        const uint32_t size = uint32_t(words.size()) * 4u;
        if (uint8_t* span = CommandSpan(id, size))
            CopyStreamBytes(span, words.begin(), size);
        else
            SendWordsBlockByBlock(id, words.begin(), uint32_t(words.size()), oneBlock);
        if (publish)
            Publish();
        return true;
    }
    [[gnu::visibility("hidden")]] void SendWordsBlockByBlock(uint32_t id, const uint32_t* words, uint32_t count,
                                                             bool oneBlock);
    // The same with the value as one block.
    template <typename T>
    bool SendValue(uint32_t id, const T& value)
    {
        if (!m_Serializing)
            return false;
        if (IsDeviceLost())
            return true;
        if (uint8_t* span = CommandSpan(id, sizeof(T)))
            CopyStreamBytes(span, &value, sizeof(T));
        else
        {
            Word(id);
            Value(value);
        }
        return true;
    }
    // A command whose first block is (word, text length with its zero), then the text.
    bool SendNamed(uint32_t id, uint32_t word, const char* text);
    // Whether a variable-size block may be written inline; false (with an error logged) when the stream
    // could never take it.
    bool BlockFits(uint32_t size);
    void SendArrayUpload(uint32_t command, uint32_t faces, TextureID id, const void* data, size_t size,
                         const uint32_t (&shape)[5], uint32_t flags, int32_t colorSpace);
    // Publishes and waits for the worker's completion signal; false when the answer will never come.
    bool PublishAndWait();
    // Runs f on the back end from this thread: at once when not serializing, else with the device taken
    // from the worker for the call. Answers a value-initialised result once the device is lost.
    template <typename F>
    auto OnBackend(F&& f) -> decltype(f(std::declval<GfxRealDevice&>()));
    template <typename Desc, typename State>
    State* CreateState(StateCache<Desc, State>& cache, const Desc& desc, uint32_t command,
                       State* (GfxDevice::*create)(const Desc&));
    bool CreateSurfacePlatform(RenderSurface& surface, int32_t format, bool color);
    void SetSurfaceHint(RenderSurfaceHandle surface, int32_t hint);
    void SetActiveSurfaceHints(int32_t hint);
    void PointBackBuffersAtDevice();
    RenderSurfaceHandle NewSurfaceRecord(bool color);

    uint32_t m_CreationFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    // The worker's device-lost flag, or one that stays false while there is no worker.
    const std::atomic<bool>* m_DeviceLost;
    GfxRealDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    CrossThreadCommandStream* m_MainStream = nullptr;
    CrossThreadCommandStream* m_RecordingStream = nullptr;
    CrossThreadCommandStream* m_Stream = nullptr;
    StateCache<GfxBlendStateDesc, DeviceBlendState> m_BlendStates;
    StateCache<GfxDepthStateDesc, DeviceDepthState> m_DepthStates;
    StateCache<GfxStencilStateDesc, DeviceStencilState> m_StencilStates;
    StateCache<GfxRasterStateDesc, DeviceRasterState> m_RasterStates;
    GfxRectInt m_Viewport{};
    GfxRectInt m_Scissor{};
    int32_t m_ScissorEnabled = 0;
    RenderSurfaceHandle m_ActiveColor[kMaxRenderTargets] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 0;
    bool m_RandomWriteTargets = false;
    // Stages whose bound program serves them (the last SetShadersMainThread).
    bool m_StageActive[GfxPassPrograms::kStageCount] = {};
    // The meshes sent since the batch began: the worker batches them later, so the count is the client's.
    bool m_Batching = false;
    int32_t m_BatchMeshes = 0;
    // Each stage's values prepared for the last SetShadersMainThread; keeps its memory.
    dynamic_array<uint8_t> m_StageValues[GfxPassPrograms::kStageCount];
    // Shared with the worker, used by whichever thread holds the back end.
    GeometryJobHandleMap m_GeometryJobHandles;
    // A property table's flat form too large for one block, staged before it is streamed.
    dynamic_array<uint8_t> m_FlatTable;
    int32_t m_OwnershipCount = 0;
    uint32_t m_LastCPUFence = 0;
    int32_t m_CacheGeneration = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    double m_WriterWaitAtStatsBegin = 0.0;
    alignas(16) uint8_t m_Discard[256];
};

// Makes the client, its streams and worker and the back end for the renderer (or the given device, which
// the worker then owns): flags 0x1 give the worker a thread. Null (threading mode back to direct, nothing
// left running) when the back end cannot be made.
GfxDeviceClient* CreateGfxDeviceClient(int32_t renderer, uint32_t flags,
                                       uint32_t ringSize = GfxDeviceClient::kDefaultRingSize,
                                       GfxRealDevice* device = nullptr);
