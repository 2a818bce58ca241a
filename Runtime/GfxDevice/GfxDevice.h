#pragma once

// The one interface through which the engine talks to the graphics hardware. The base class keeps the
// state every device shares (transforms, render-state words, back-buffer surfaces, frame statistics) and
// gives the default bodies; back ends and the threaded client derive from it. The virtual operations are
// declared in their fixed slot order (slot number in the comment); callers take the device bound to their
// thread and never a concrete type.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

struct GfxBuffer;
class GpuProgram;
class SubProgram;
struct GfxPassPrograms;
class ShaderPropertyTable;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;
struct GfxBlendStateDesc;
struct GfxDepthStateDesc;
struct GfxStencilStateDesc;
struct GfxRasterStateDesc;
struct VertexDeclaration;
struct VertexChannelLayout;
struct GfxTextureBinding;
struct GfxSamplerDesc;
struct GfxVertexStream;
struct GfxDrawRange;
class SharedMeshData;
class SharedTextureData;
struct GfxTimerQuery;
struct GpuSkin;
struct GpuSkinData;
struct ComputeProgramHandle;
struct ComputeResourceReflection;
struct ComputeResources;
struct GfxRecordedList;
struct GfxPassParameters;
struct GfxImage;
struct JobTicket;
class JobSubmitBatch;
class GeometryJobState;
class GfxDevice;
struct GfxBufferHandle;

using PluginEventAndDataCallback = void (*)(int32_t eventId, void* data);
using PluginEventCallback = void (*)(int32_t eventId);

// One job of ExecuteAsync: the device it must draw through (set by the device that runs it) and what it
// does once its callback has run. Rendering code derives its per-job records from it.
class GfxAsyncContext
{
public:
    virtual ~GfxAsyncContext() = default;
    virtual void JobDone() {}

    GfxDevice* device = nullptr;
};
using AsyncContextCallback = void (*)(GfxAsyncContext* context, void* userData);

constexpr int kMaxRenderTargets = 8;

// What CreateBuffer makes: the byte size, then five words whose meanings the back ends settle.
struct GfxBufferDesc
{
    uint32_t size;
    uint32_t words[5];
};

// What `SetRenderTargets` binds.
struct RenderTargetSetup
{
    RenderSurfaceHandle color[kMaxRenderTargets];
    RenderSurfaceHandle depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction[kMaxRenderTargets];
    uint8_t colorStoreAction[kMaxRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};

// The run of base state that SaveContextData/RestoreContextData copy whole.
struct GfxDeviceContextState
{
    BuiltinShaderParamValues builtinParams;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionAsGiven;
    Matrix4x4f worldViewMatrix;
    bool worldViewDirty;
    bool insideFrame;
    int32_t activeCubeFace;
    int32_t activeMipLevel;
    int32_t activeDepthSlice;
    int32_t stereoActiveEye;
    int32_t singlePassStereoMode;
    bool invertProjection;
    bool invertCulling;
    int32_t forcedCullMode;
    float globalDepthBias;
    float globalSlopeDepthBias;
    bool stateDirty;

    // Values of a freshly constructed device.
    void Reset();
};

class GfxDevice
{
public:
    explicit GfxDevice(MemoryLabel label);
    virtual ~GfxDevice(); // 0, 1

    // Devices live in the device's own memory label.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    virtual void InvalidateState();                                                                          // 2
    virtual void BeforePluginEvent();                                                                        // 3
    virtual void AfterPluginEvent();                                                                         // 4
    virtual int32_t GetDeviceLevel() const { return 0; }                                                     // 5
    virtual void SetActiveTier(int32_t tier);                                                                // 6
    virtual void SetMaxQueuedFrames(int32_t frames) { m_MaxQueuedFrames = frames; }                          // 7
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) = 0;        // 8
    virtual void SetInvertProjectionMatrix(bool enable);                                                     // 9
    virtual void RenderTargetBarrier() {}                                                                    // 10
    virtual int32_t GetRenderJobThreadCount(int32_t itemCount) const;                                        // 11
    virtual int32_t GetMinRenderJobItemCount() const { return 128; }                                         // 12
    virtual DeviceBlendState* CreateBlendState(const GfxBlendStateDesc& desc) = 0;                           // 13
    virtual DeviceDepthState* CreateDepthState(const GfxDepthStateDesc& desc) = 0;                           // 14
    virtual DeviceStencilState* CreateStencilState(const GfxStencilStateDesc& desc) = 0;                     // 15
    virtual DeviceRasterState* CreateRasterState(const GfxRasterStateDesc& desc) = 0;                        // 16
    virtual void SetBlendState(const DeviceBlendState* state) = 0;                                           // 17
    virtual void SetRasterState(const DeviceRasterState* state) = 0;                                         // 18
    virtual void SetDepthState(const DeviceDepthState* state) = 0;                                           // 19
    virtual void SetStencilState(const DeviceStencilState* state, int32_t reference) = 0;                    // 20
    virtual void SetExtraStencilRefBits(int32_t bits) { m_ExtraStencilRefBits = bits; }                      // 21
    virtual void SetSRGBWrite(bool enable) = 0;                                                              // 22
    virtual bool GetSRGBWrite() const = 0;                                                                   // 23
    virtual void SetInvertCulling(bool enable) = 0;                                                          // 24
    virtual void SetForcedCullMode(int32_t mode) = 0;                                                        // 25
    virtual void SetWireframe(bool enable) = 0;                                                              // 26
    virtual bool GetWireframe() const = 0;                                                                   // 27
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);                    // 28
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);                                                   // 29
    virtual void SetViewMatrix(const Matrix4x4f& matrix);                                                    // 30
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);                                              // 31
    virtual void UpdateViewProjectionMatrix();                                                               // 32
    virtual const Matrix4x4f& GetWorldViewMatrix();                                                          // 33
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_State.worldMatrix; }                         // 34
    virtual const Matrix4x4f& GetViewMatrix() const;                                                         // 35
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_State.projectionAsGiven; }              // 36
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;                                             // 37
    virtual void CalculateGPUProjectionMatrix(Matrix4x4f& matrix, bool openGLClipSpace, bool invertY) const; // 38
    virtual void SetNegativeScaleWinding(bool negative) = 0;                                                 // 39
    virtual void SetViewport(const GfxRectInt& rect) = 0;                                                    // 40
    virtual GfxRectInt GetViewport() const = 0;                                                              // 41
    virtual void SetScissorRect(const GfxRectInt& rect) = 0;                                                 // 42
    virtual void DisableScissor() = 0;                                                                       // 43
    virtual bool IsScissorEnabled() const = 0;                                                               // 44
    virtual GfxRectInt GetScissorRect() const = 0;                                                           // 45
    virtual void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) = 0;           // 46
    virtual void SetStageExtraBindings(int32_t, int32_t, const int32_t*) {}                                  // 47
    virtual void SetTextureParams(TextureID texture, const GfxSamplerDesc& sampler) = 0;                     // 48
    virtual void SetShaderPropertiesShared(const ShaderPropertyTable* properties) = 0;                       // 49
    virtual void SetShaderPropertiesCopied(const ShaderPropertyTable* properties);                           // 50
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const void* data, size_t size, void* output);  // 51
    virtual void SetShadersMainThread(const GfxPassPrograms& programs) = 0;                                  // 52
    virtual bool IsShaderActive(int32_t stage) const = 0;                                                    // 53
    virtual void DestroySubProgram(SubProgram* program) = 0;                                                 // 54
    virtual void DestroyGpuProgram(GpuProgram* program);                                                     // 55
    virtual void UpdateConstantBuffer(int32_t, int32_t, const void*) {}                                      // 56
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) = 0;                 // 57
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) = 0;                         // 58
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;                       // 59
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;                                 // 60
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;                                                        // 61
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) { return nullptr; }          // 62
    virtual void DrawBuffers(GfxBuffer*, const GfxVertexStream*, int32_t, const GfxDrawRange*, int32_t,
                             VertexDeclaration*, uint32_t)
    {
    } // 63
    virtual void DrawBuffersIndirect(GfxBuffer*, const GfxVertexStream*, int32_t, VertexDeclaration*, uint32_t, int32_t,
                                     ComputeBufferID, uint32_t)
    {
    } // 64
    // Each request's handle comes from AllocateGeometryJobHandle of this device.
    virtual void ScheduleGeometryJob(GeometryJobFunction function, GfxGeometryJobRequest* requests,
                                     int32_t count); // 65
    // The completion runs once after all jobs, with the job array; the ticket callback receives the group's
    // JobTicket; outputChunk (a DynamicGeometryChunk, may be null) receives the chunk the jobs write.
    virtual void ScheduleGeometryJobs(GeometryJobFunction function, GeometryJobCompletion completion,
                                      GeometryJobTicketCallback ticketCallback, GfxGeometryJobEntry* jobs,
                                      int32_t count, int32_t topology, void* outputChunk); // 66
    virtual void ReleaseGeometryJob(uint32_t jobHandle);                                   // 67
    virtual void ReleaseAllGeometryJobs();                                                 // 68
    virtual void WaitAllGeometryJobFences();                                               // 69
    virtual void BeginDynamicBatching(uint32_t shaderChannels, uint32_t sourceChannels, int32_t stride,
                                      VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                                      int32_t topology); // 70
    // The matrix the vertices are put through and the snapshot of the mesh's vertex layout they come from.
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexSource& source, int32_t firstVertex,
                                  int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                                  uint32_t transformWordA, uint32_t transformWordB);             // 71
    virtual int32_t EndDynamicBatching(uint32_t transformType);                                  // 72
    virtual void IncrementSetPassCallCount() { m_FrameStats.AddSetPassCall(); }                  // 73
    virtual void ReleaseMeshDataBlock(SharedMeshData* data);                                     // 74
    virtual void ReleaseSharedTextureData(SharedTextureData* data);                              // 75
    virtual void ReleaseSharedPropertyTable(ShaderPropertyTable* table);                         // 76
    virtual GfxTimerQuery* CreateTimerQuery() { return nullptr; }                                // 77
    virtual void DeleteTimerQuery(GfxTimerQuery*) {}                                             // 78
    virtual void SkinOnGPU(GpuSkin*, const GpuSkinData*) {}                                      // 79
    virtual void ApplyGPUSkinning(void*, int32_t, const void*, const void*, size_t, uint32_t) {} // 80
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                         int32_t depth, int32_t dimension, int32_t format,
                                                         uint32_t flags); // 81
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID id, int32_t width, int32_t height, int32_t samples,
                                                         int32_t depth, int32_t dimension, int32_t format,
                                                         uint32_t flags);                                   // 82
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface);                                        // 83
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;      // 84
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}                       // 85
    virtual void DiscardContents(RenderSurfaceHandle surface) = 0;                                          // 86
    virtual void ClearActiveSurfaceHints() {}                                                               // 87
    virtual void MarkRestoreExpected(RenderSurfaceHandle) {}                                                // 88
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const = 0;                       // 89
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;                                    // 90
    virtual int32_t GetActiveRenderTargetCount() const = 0;                                                 // 91
    virtual int32_t GetActiveRenderTargets(RenderSurfaceHandle* colors, RenderSurfaceHandle* depth) const;  // 92
    virtual int32_t GetActiveRenderTargetWidth() const;                                                     // 93
    virtual int32_t GetActiveRenderTargetHeight() const;                                                    // 94
    virtual bool IsActiveTargetBackBuffer() const;                                                          // 95
    virtual RenderSurfaceHandle GetBackBufferColorSurface() const { return m_BackBufferColor; }             // 96
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() const { return m_BackBufferDepth; }             // 97
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth);      // 98
    virtual size_t GetRenderSurfaceSize(bool color) const = 0;                                              // 99
    virtual RenderSurfaceHandle AllocRenderSurface(bool color);                                             // 100
    virtual void DeallocRenderSurface(RenderSurfaceHandle surface);                                         // 101
    virtual bool CreateColorSurfacePlatform(RenderSurface& surface, int32_t format) = 0;                    // 102
    virtual bool CreateDepthSurfacePlatform(RenderSurface& surface, int32_t depthFormat) = 0;               // 103
    virtual void MarkColorSurface(RenderSurfaceHandle, bool) {}                                             // 104
    virtual void MarkDepthSurface(RenderSurfaceHandle, bool) {}                                             // 105
    virtual void ReuseColorSurface(RenderSurfaceHandle, uint32_t, uint32_t, uint32_t, uint32_t) {}          // 106
    virtual void ReuseDepthSurface(RenderSurfaceHandle, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) {} // 107
    virtual void DestroyRenderSurfacePlatform(RenderSurface& surface) = 0;                                  // 108
    virtual void AliasRenderSurfacePlatform(RenderSurface& destination, const RenderSurface& source);       // 109
    virtual void UpdateAliasedRenderSurface(RenderSurface&, TextureID) {}                                   // 110
    virtual bool IsRenderTextureSizeSupported(int32_t width, int32_t height) const;                         // 111
    virtual void SetSurfaceMultisampleOption(RenderSurfaceHandle, uint32_t) {}                              // 112
    virtual TextureID CreateTextureID();                                                                    // 113
    virtual void ReleaseTextureID(TextureID) {}                                                             // 114
    virtual void RegisterNativeTexture(TextureID id, void* nativeTexture, int32_t dimension);               // 115
    virtual void UnregisterNativeTexture(TextureID id);                                                     // 116
    virtual void UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width,
                                 int32_t height, int32_t format, int32_t mipCount, uint32_t flags,
                                 int32_t colorSpace) = 0; // 117
    virtual void UploadTextureSubData2D(TextureID id, const void* data, int32_t mip, int32_t x, int32_t y,
                                        int32_t width, int32_t height, int32_t format, int32_t colorSpace) = 0; // 118
    virtual void UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t flags, size_t size,
                                   int32_t format, int32_t mipCount, int32_t colorSpace) = 0; // 119
    // size: the bytes of data, every level one after another, each level all its slices.
    virtual void UploadTexture3D(TextureID id, const void* data, size_t size, int32_t width, int32_t height,
                                 int32_t depth, int32_t format, int32_t mipCount, uint32_t flags) = 0; // 120
    virtual void DeleteTexture(TextureID id) = 0;                                                      // 121
    virtual void UploadTexture2DArray(TextureID, const void*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      uint32_t, int32_t)
    {
    } // 122
    virtual void UploadTextureCubeArray(TextureID, const void*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        uint32_t, int32_t)
    {
    }                                                                                            // 123
    virtual void GenerateRenderTextureMips(RenderSurfaceHandle) {}                               // 124
    virtual void CopyTexture(TextureID, TextureID) {}                                            // 125
    virtual void CopyTextureElement(TextureID, int32_t, int32_t, TextureID, int32_t, int32_t) {} // 126
    virtual void CopyTextureRegion(TextureID, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, TextureID, int32_t,
                                   int32_t, int32_t, int32_t)
    {
    } // 127
    struct TileSize
    {
        int32_t width;
        int32_t height;
    };
    virtual TileSize CreateSparseTexture(TextureID, int32_t, int32_t, int32_t, int32_t) { return {1, 1}; }      // 128
    virtual void UploadSparseTextureTile(TextureID, int32_t, int32_t, int32_t, const void*, size_t, int32_t) {} // 129
    virtual int32_t GetPresentMode() const = 0;                                                                 // 130
    virtual void AfterGeometryJobFences() {}                                                                    // 131
    virtual void BeginFrame() = 0;                                                                              // 132
    virtual void EndFrame() = 0;                                                                                // 133
    virtual void PresentFramePlatform() = 0;                                                                    // 134
    virtual void PresentFrame(int32_t) { PresentFramePlatform(); }                                              // 135
    virtual void DynamicGeometryFrameStep(int32_t frameNumber);                                                 // 136
    virtual bool IsValidState() = 0;                                                                            // 137
    virtual bool HandleInvalidState() { return true; }                                                          // 138
    virtual void SpareHook() {}                                                                                 // 139
    virtual void Flush() {}                                                                                     // 140
    virtual void FinishRendering() = 0;                                                                         // 141
    virtual uint32_t InsertCPUFence() { return 0; }                                                             // 142
    virtual uint32_t GetNextCPUFence() { return 0; }                                                            // 143
    virtual void WaitOnCPUFence(uint32_t) {}                                                                    // 144
    virtual void AcquireThreadOwnership() {}                                                                    // 145
    virtual void ReleaseThreadOwnership() {}                                                                    // 146
    virtual void ImmediateVertex(float x, float y, float z);                                                    // 147
    virtual void ImmediateNormal(float x, float y, float z);                                                    // 148
    virtual void ImmediateColor(float r, float g, float b, float a);                                            // 149
    virtual void ImmediateTexCoordAll(float x, float y, float z);                                               // 150
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);                                    // 151
    virtual void ImmediateBegin(int32_t topology, uint32_t shaderChannels);                                     // 152
    virtual void ImmediateEnd();                                                                                // 153
    virtual bool BeginRecording() { return false; }                                                             // 154
    virtual bool EndRecording(GfxRecordedList**, const GfxPassParameters*) { return false; }                    // 155
    virtual bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint8_t* destination) = 0; // 156
    virtual bool ReadbackImage(GfxImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t destinationX, int32_t destinationY) = 0; // 157
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                                       int32_t width, int32_t height) = 0;                      // 158
    virtual void BeforeDrawCall() = 0;                                                          // 159
    virtual void AfterDrawCall() {}                                                             // 160
    virtual void SetActiveContext(void*) {}                                                     // 161
    virtual void ResetFrameStats();                                                             // 162
    virtual void BeginFrameStats();                                                             // 163
    virtual void EndFrameStats();                                                               // 164
    virtual void SaveFrameStats();                                                              // 165
    virtual void RestoreFrameStats();                                                           // 166
    virtual void SyncFrameStats() {}                                                            // 167
    virtual void SetGlobalDepthBias(float bias, float slopeBias);                               // 168
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;                       // 169
    virtual void SetTextureName(TextureID, const char*) {}                                      // 170
    virtual void SetRenderSurfaceName(RenderSurfaceHandle, const char*) {}                      // 171
    virtual void SetBufferName(GfxBuffer*, const char*) {}                                      // 172
    virtual void SetGpuProgramName(GpuProgram*, const char*) {}                                 // 173
    virtual void SetBatchDrawMode(int32_t) {}                                                   // 174
    virtual void Hook175() {}                                                                   // 175
    virtual void WakeRenderThread() {}                                                          // 176
    virtual int32_t GetDefaultRenderTextureFormat() const { return 0; }                         // 177
    virtual int32_t GetDefaultHDRRenderTextureFormat() const { return 2; }                      // 178
    virtual void* GetNativeDevicePointer() { return nullptr; }                                  // 179
    virtual void* GetNativeTexturePointer(TextureID) { return nullptr; }                        // 180
    virtual void* GetNativeVertexBufferPointer(GfxBuffer*) { return nullptr; }                  // 181
    virtual void* GetNativeIndexBufferPointer(GfxBuffer*) { return nullptr; }                   // 182
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID) { return nullptr; }            // 183
    virtual void* GetNativeRenderBufferPointer(RenderSurfaceHandle surface) { return surface; } // 184
    virtual void IssuePluginEventAndData(PluginEventAndDataCallback callback, int32_t eventId, void* data,
                                         size_t size);                                                // 185
    virtual void IssuePluginRenderingExtEvent(PluginEventAndDataCallback callback, void* data);       // 186
    virtual void IssueLegacyPluginEvent(int32_t eventId);                                             // 187
    virtual void IssuePluginEvent(PluginEventCallback callback, int32_t eventId);                     // 188
    virtual ComputeBufferID CreateComputeBufferID();                                                  // 189
    virtual void ReleaseComputeBufferID(ComputeBufferID) {}                                           // 190
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t, size_t) {}                // 191
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t, size_t) {}                      // 192
    virtual void SetComputeBufferCounterValue(ComputeBufferID, uint32_t) {}                           // 193
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}                // 194
    virtual void SetRandomWriteTargetTexture(int32_t, TextureID) {}                                   // 195
    virtual void SetRandomWriteTargetBuffer(int32_t, ComputeBufferID) {}                              // 196
    virtual void ClearRandomWriteTargets() {}                                                         // 197
    virtual bool HasActiveRandomWriteTargets() const { return false; }                                // 198
    virtual ComputeProgramHandle* CreateComputeProgram(const uint8_t*, size_t) { return nullptr; }    // 199
    virtual void DestroyComputeProgram(ComputeProgramHandle*& program) { program = nullptr; }         // 200
    virtual void ResolveComputeProgramResources(ComputeProgramHandle*, ComputeResourceReflection*) {} // 201
    virtual void CreateComputeConstantBuffers(int32_t, const uint32_t*, ComputeBufferID*) {}          // 202
    virtual void DestroyComputeConstantBuffers(int32_t, const ComputeBufferID*) {}                    // 203
    virtual void CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}                    // 204
    virtual void UpdateComputeConstantBuffers(int32_t, const ComputeBufferID*, const uint32_t*, const uint32_t*,
                                              const uint8_t*)
    {
    }                                                                                                 // 205
    virtual void UpdateComputeResources(const ComputeResources&) {}                                   // 206
    virtual void PrepareComputeProgram(ComputeProgramHandle*) {}                                      // 207
    virtual void DispatchComputeProgram(ComputeProgramHandle*, int32_t, int32_t, int32_t) {}          // 208
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle*, ComputeBufferID, uint32_t) {}  // 209
    virtual void DrawNullGeometry(int32_t, int32_t, int32_t) {}                                       // 210
    virtual void DrawNullGeometryIndirect(int32_t, ComputeBufferID, uint32_t) {}                      // 211
    virtual void DrawIndexedNullGeometry(int32_t, GfxBuffer*, int32_t, int32_t, int32_t) {}           // 212
    virtual void DrawIndexedNullGeometryIndirect(int32_t, GfxBuffer*, ComputeBufferID, uint32_t) {}   // 213
    virtual void CopyToStereoBackBuffer(bool) {}                                                      // 214
    virtual void SetSinglePassStereo(int32_t) {}                                                      // 215
    virtual void* SendVRDeviceEvent(int32_t eventCode, void* data);                                   // 216
    virtual bool QueryDeviceFlag() { return true; }                                                   // 217
    virtual int32_t GetCacheGeneration() const { return 0; }                                          // 218
    virtual bool InitializeDisplay(int32_t) { return false; }                                         // 219
    virtual bool SetActiveDisplay(int32_t) { return false; }                                          // 220
    virtual void AsyncUploadProcess(int32_t mode, uint32_t wordA, uint32_t wordB);                    // 221
    virtual void AsyncUploadWait(uint32_t wordA, void* asset, uint32_t stamp, uint32_t wordB);        // 222
    virtual bool IsNativeGraphicsJobs() const { return false; }                                       // 223
    virtual bool StepsDynamicGeometryAtEndOfFrame() const { return true; }                            // 224
    virtual void SaveContextData(GfxDeviceContextState& destination) const { destination = m_State; } // 225
    virtual void RestoreContextData(const GfxDeviceContextState& source) { m_State = source; }        // 226
    virtual void CopyContextDataFrom(GfxDevice& other);                                               // 227
    virtual void ExecuteAsync(int32_t count, AsyncContextCallback callback, GfxAsyncContext** contexts, void* userData,
                              const JobTicket& dependency);                                               // 228
    virtual GfxBufferHandle* CreateBufferHandle() { return nullptr; }                                     // 229
    virtual void UpdateBufferHandle(GfxBuffer*& handle, GfxBuffer* buffer, uint32_t) { handle = buffer; } // 230
    virtual void ReleaseBufferHandle(GfxBuffer*& handle) { handle = nullptr; }                            // 231
    virtual DynamicGeometryBuffer* CreateDynamicGeometryBuffer() = 0;                                     // 232
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;                                // 233

    // The checked entry to SetRenderTargetsImpl: refuses a bad count or a surface of the wrong kind,
    // leaving the previous binding in place.
    void SetRenderTargets(const RenderTargetSetup& setup);

    struct DefaultVertexBuffer
    {
        GfxBuffer* buffer;
        int32_t stride;
    };
    // Constant vertex streams: kind 0 and 1 two words per vertex, kind 2 seven floats.
    DefaultVertexBuffer GetDefaultVertexBuffer(int32_t kind, int32_t vertexCount);

    DynamicGeometryBuffer* GetDynamicGeometryBuffer();
    // Finishes the pending geometry-job chunk first.
    void DestroyDynamicGeometryBuffer();

    // Geometry jobs (slots 65-69): a handle for a ScheduleGeometryJob request (0, with an error, when none
    // is left); the release of the chunk a job group filled, which the dynamic geometry buffer calls before
    // it hands out or draws a chunk; and the back ends' asynchronous work, waited for by
    // WaitAllGeometryJobFences.
    uint32_t AllocateGeometryJobHandle();
    void FinishPendingGeometryChunk();
    void SubmitTrackedJob(void (*function)(void*), void* data, const JobTicket& dependency, JobSubmitBatch& batch);
    int32_t GetPendingJobFenceCount() const;
    RenderSurfaceHandle CreateRenderSurfaceAlias(const RenderSurface& source);
    RenderSurfaceHandle CreateRenderSurfaceAliasWithTexture(TextureID id, const RenderSurface& source);
    void SetStereoActiveEye(int32_t eye);
    static int32_t GetStaticBatchLimit() { return 0x60000; }
    static GfxRectInt FlipRectVertically(const GfxRectInt& rect, int32_t height);

    GfxDeviceStats& GetFrameStats() { return m_FrameStats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedFrameStats; }
    const GfxDeviceContextState& GetContextState() const { return m_State; }
    // Whether SetShaders takes the per-stage values the caller prepared (OpenGL and Vulkan).
    bool AcceptsPreparedStageParams() const { return m_AcceptsPreparedStageParams; }
    const BuiltinShaderParamValues& GetBuiltinParams() const { return m_State.builtinParams; }
    uint32_t GetMatrixChangeFlags() const { return m_MatrixChangeFlags; }
    void ClearMatrixChangeFlags() { m_MatrixChangeFlags = 0; }
    bool IsStateDirty() const { return m_State.stateDirty; }
    void ClearStateDirty() { m_State.stateDirty = false; }
    int32_t GetRendererId() const { return m_RendererId; }
    int32_t GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    int32_t GetExtraStencilRefBits() const { return m_ExtraStencilRefBits; }

protected:
    // Called first by every concrete destructor, while its buffer operations still work: releases the
    // geometry jobs (unmapping their buffers) and frees the default vertex buffers through DeleteBuffer.
    void ReleaseBaseResources();

    MemoryLabel m_MemLabel;
    GfxDeviceContextState m_State;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedFrameStats;
    GfxBuffer* m_DefaultVertexBuffers[3];
    size_t m_DefaultVertexBufferSizes[3];
    int32_t m_ExtraStencilRefBits;
    uint32_t m_MatrixChangeFlags;
    int32_t m_RendererId;
    int32_t m_MaxQueuedFrames;
    int32_t m_DeviceWord;
    RenderSurfaceHandle m_BackBufferColor;
    RenderSurfaceHandle m_BackBufferDepth;
    DynamicGeometryBuffer* m_DynamicGeometry;
    bool m_IsRecording;
    bool m_AcceptsPreparedStageParams;
    GeometryJobState* m_GeometryJobs;

    // Dynamic batching (slots 70-72): the chunk being filled and where the next mesh goes.
    struct DynamicBatchState
    {
        bool active = false;
        int64_t startNanoseconds = 0;
        uint32_t shaderChannels = 0;
        uint32_t sourceChannels = 0;
        int32_t stride = 0;
        int32_t vertexCapacity = 0;
        int32_t indexCapacity = 0;
        int32_t verticesWritten = 0;
        int32_t indicesWritten = 0;
        int32_t meshCount = 0;
        int32_t topology = 0;
        DynamicGeometryChunk chunk;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        VertexDeclaration* declaration = nullptr;
    } m_Batch;

public:
    // The vertex that immediate drawing writes: position, normal, colour and four 3-float texcoords.
    struct ImmediateVertexData
    {
        float position[3];
        float normal[3];
        float color[4];
        float texCoords[4][3];
    };
    static_assert(sizeof(ImmediateVertexData) == 88, "the immediate vertex layout's stride");
    static constexpr int32_t kImmediateChunkVertices = 768;
    // The immediate-mode vertex-format channels: position, normal, colour, texcoord0..3.
    static constexpr uint32_t kImmediateLayoutChannels = 0x7f;

protected:
    struct ImmediateState
    {
        uint32_t shaderChannels = kImmediateLayoutChannels;
        DynamicGeometryChunk chunk;
        ImmediateVertexData* write = nullptr; // null while no chunk is open
        int32_t vertexCount = 0;
        ImmediateVertexData current{};
        ImmediateVertexData saved{};
        int32_t topology = 0;
        uint32_t flags = 0; // bit 0: skip the vertex-program check
    } m_Immediate;
    void ResetImmediateVertex();
    bool OpenImmediateChunk();
    void FlushImmediate();
};

// A device that really drives a back end (null, OpenGL, Vulkan).
class GfxRealDevice : public GfxDevice
{
public:
    using GfxDevice::GfxDevice;
    virtual void ActivateCurrentContext(int32_t) {}    // 234
    virtual void SetShaders(const GfxPassPrograms&) {} // 235
    // Only the threaded client may take programs from the main thread.
    void SetShadersMainThread(const GfxPassPrograms&) override;
};
